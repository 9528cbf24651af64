#include "course_content.h"

#include <algorithm>
#include <climits>
#include <set>
#include <unordered_map>

namespace wordvane::course {
namespace {

// --- Written phrases ---

CoursePhrase Phrase(const char* text, const char* ru, const char* es, const char* fr, const char* pt)
{
    return CoursePhrase {text, {{"ru", ru}, {"es", es}, {"fr", fr}, {"pt", pt}}};
}

std::vector<CoursePhrase> MakeWrittenPhrases()
{
    return {
        // Greetings and courtesy.
        Phrase("hello", "привет|здравствуйте", "hola", "bonjour|salut", "olá|oi"),
        Phrase("goodbye", "до свидания|пока", "adiós", "au revoir", "adeus|tchau"),
        Phrase("yes", "да", "sí", "oui", "sim"),
        Phrase("no", "нет", "no", "non", "não"),
        Phrase("please", "пожалуйста", "por favor", "s'il vous plaît|s'il te plaît", "por favor"),
        Phrase("thank you", "спасибо", "gracias", "merci", "obrigado|obrigada"),
        Phrase("you're welcome", "пожалуйста|не за что", "de nada", "de rien|je vous en prie", "de nada"),
        Phrase("good morning", "доброе утро", "buenos días", "bonjour", "bom dia"),
        Phrase("good afternoon", "добрый день", "buenas tardes", "bonjour|bon après-midi", "boa tarde"),
        Phrase("good evening", "добрый вечер", "buenas noches|buenas tardes", "bonsoir", "boa noite"),
        Phrase("good night", "спокойной ночи", "buenas noches", "bonne nuit", "boa noite"),
        Phrase("sorry", "извините|простите", "lo siento|perdón", "désolé|pardon", "desculpe|sinto muito"),
        Phrase("excuse me", "извините", "disculpe|perdone", "excusez-moi", "com licença|desculpe"),
        Phrase("how are you", "как дела|как вы", "cómo estás|cómo está usted",
            "comment allez-vous|comment ça va", "como vai|como está"),
        Phrase("I am fine", "у меня всё хорошо|я в порядке", "estoy bien", "je vais bien", "estou bem"),
        Phrase("see you later", "до встречи|увидимся", "hasta luego", "à plus tard|à tout à l'heure",
            "até logo|até mais tarde"),
        Phrase("see you tomorrow", "до завтра", "hasta mañana", "à demain", "até amanhã"),
        Phrase("welcome", "добро пожаловать", "bienvenido|bienvenida", "bienvenue", "bem-vindo|bem-vinda"),
        Phrase("nice to meet you", "приятно познакомиться", "mucho gusto|encantado", "enchanté",
            "muito prazer|prazer em conhecê-lo"),
        Phrase("what is your name", "как вас зовут|как тебя зовут", "cómo te llamas|cómo se llama usted",
            "comment vous appelez-vous|comment tu t'appelles", "qual é o seu nome|como você se chama"),
        Phrase("my name is Anna", "меня зовут Анна", "me llamo Anna", "je m'appelle Anna",
            "meu nome é Anna|eu me chamo Anna"),
        Phrase("where are you from", "откуда вы|откуда ты", "de dónde eres|de dónde es usted",
            "d'où venez-vous|tu viens d'où", "de onde você é"),
        Phrase("I don't understand", "я не понимаю", "no entiendo", "je ne comprends pas",
            "não entendo|eu não entendo"),
        Phrase("I understand", "я понимаю", "entiendo", "je comprends", "entendo|eu entendo"),
        Phrase("do you speak English", "вы говорите по-английски", "hablas inglés|habla usted inglés",
            "parlez-vous anglais", "você fala inglês"),
        Phrase("I speak a little English", "я немного говорю по-английски", "hablo un poco de inglés",
            "je parle un peu anglais", "falo um pouco de inglês"),
        Phrase("please speak slowly", "говорите медленнее, пожалуйста", "hable despacio, por favor",
            "parlez lentement, s'il vous plaît", "fale devagar, por favor"),
        Phrase("can you help me", "вы можете мне помочь", "puede ayudarme|me puedes ayudar",
            "pouvez-vous m'aider", "pode me ajudar"),
        Phrase("of course", "конечно", "claro|por supuesto", "bien sûr", "claro|com certeza"),
        Phrase("okay", "хорошо|ладно", "vale|de acuerdo", "d'accord", "tudo bem|está bem"),

        // Simple phrases for getting about.
        Phrase("I am hungry", "я голоден|я голодна", "tengo hambre", "j'ai faim", "estou com fome"),
        Phrase("I am thirsty", "я хочу пить", "tengo sed", "j'ai soif", "estou com sede"),
        Phrase("I am tired", "я устал|я устала", "estoy cansado|estoy cansada",
            "je suis fatigué|je suis fatiguée", "estou cansado|estou cansada"),
        Phrase("how much is it", "сколько это стоит", "cuánto cuesta", "combien ça coûte|c'est combien",
            "quanto custa"),
        Phrase("where is the station", "где вокзал|где станция", "dónde está la estación", "où est la gare",
            "onde fica a estação"),
        Phrase("where is the toilet", "где туалет", "dónde está el baño", "où sont les toilettes",
            "onde fica o banheiro|onde é a casa de banho"),
        Phrase("I would like a coffee", "я бы хотел кофе|я бы хотела кофе",
            "quisiera un café|me gustaría un café", "je voudrais un café",
            "eu queria um café|gostaria de um café"),
        Phrase("a glass of water", "стакан воды", "un vaso de agua", "un verre d'eau", "um copo de água"),
        Phrase("the bill please", "счёт, пожалуйста", "la cuenta, por favor", "l'addition, s'il vous plaît",
            "a conta, por favor"),
        Phrase("what time is it", "который час|сколько времени", "qué hora es", "quelle heure est-il",
            "que horas são"),
        Phrase("today", "сегодня", "hoy", "aujourd'hui", "hoje"),
        Phrase("tomorrow", "завтра", "mañana", "demain", "amanhã"),
        Phrase("yesterday", "вчера", "ayer", "hier", "ontem"),
        Phrase("I love you", "я тебя люблю", "te quiero|te amo", "je t'aime", "eu te amo"),
        Phrase("happy birthday", "с днём рождения", "feliz cumpleaños",
            "joyeux anniversaire|bon anniversaire", "feliz aniversário|parabéns"),
        Phrase("good luck", "удачи", "buena suerte", "bonne chance", "boa sorte"),
        Phrase("have a nice day", "хорошего дня", "que tengas un buen día|buen día", "bonne journée",
            "tenha um bom dia|bom dia"),
        Phrase("I don't know", "я не знаю", "no sé", "je ne sais pas", "não sei|eu não sei"),
        Phrase("I live in London", "я живу в Лондоне", "vivo en Londres", "j'habite à Londres",
            "moro em Londres|eu moro em Londres"),
        Phrase("this is my friend", "это мой друг|это моя подруга", "este es mi amigo|esta es mi amiga",
            "c'est mon ami|c'est mon amie", "este é meu amigo|esta é minha amiga"),
        Phrase("I have a question", "у меня есть вопрос|у меня вопрос", "tengo una pregunta",
            "j'ai une question", "tenho uma pergunta"),
        Phrase("what does this mean", "что это значит", "qué significa esto",
            "qu'est-ce que ça veut dire|que veut dire ceci", "o que isto significa|o que significa isso"),
        Phrase("how do you say this in English", "как это сказать по-английски",
            "cómo se dice esto en inglés", "comment dit-on cela en anglais", "como se diz isso em inglês"),
        Phrase("I am learning English", "я учу английский", "estoy aprendiendo inglés",
            "j'apprends l'anglais", "estou aprendendo inglês"),
        Phrase("let's go", "пойдём|пошли", "vamos", "allons-y", "vamos"),
        Phrase("wait a moment", "подождите минутку|минутку", "espera un momento|un momento",
            "attendez un moment|un instant", "espere um momento|um momento"),
        Phrase("it is cold today", "сегодня холодно", "hoy hace frío", "il fait froid aujourd'hui",
            "hoje está frio|está frio hoje"),
        Phrase("I like it", "мне нравится|мне это нравится", "me gusta", "ça me plaît|j'aime ça",
            "eu gosto|gosto disso"),
        Phrase("see you soon", "до скорого|до скорой встречи", "hasta pronto", "à bientôt",
            "até breve|até logo"),
        Phrase("enjoy your meal", "приятного аппетита", "buen provecho|que aproveche", "bon appétit",
            "bom apetite|bom proveito"),
    };
}

// --- Ranking ---

// Everyday words a beginner meets first, most useful first. Dictionary headwords on this list
// come before all others, in this order.
const char* const kCommonWords[] = {
    "man",
    "woman",
    "child",
    "boy",
    "girl",
    "friend",
    "family",
    "mother",
    "father",
    "brother",
    "sister",
    "son",
    "daughter",
    "name",
    "day",
    "night",
    "morning",
    "evening",
    "week",
    "month",
    "year",
    "time",
    "hour",
    "minute",
    "house",
    "home",
    "room",
    "door",
    "window",
    "table",
    "chair",
    "bed",
    "water",
    "bread",
    "milk",
    "coffee",
    "tea",
    "wine",
    "beer",
    "food",
    "apple",
    "egg",
    "meat",
    "fish",
    "cheese",
    "sugar",
    "salt",
    "soup",
    "rice",
    "fruit",
    "city",
    "town",
    "street",
    "road",
    "car",
    "bus",
    "train",
    "ticket",
    "station",
    "airport",
    "shop",
    "money",
    "price",
    "market",
    "school",
    "book",
    "pen",
    "paper",
    "letter",
    "word",
    "work",
    "job",
    "office",
    "doctor",
    "teacher",
    "student",
    "hospital",
    "bank",
    "hotel",
    "restaurant",
    "church",
    "park",
    "garden",
    "tree",
    "flower",
    "dog",
    "cat",
    "horse",
    "bird",
    "cow",
    "sun",
    "moon",
    "star",
    "sky",
    "rain",
    "snow",
    "wind",
    "sea",
    "river",
    "mountain",
    "head",
    "hand",
    "eye",
    "ear",
    "nose",
    "mouth",
    "foot",
    "leg",
    "arm",
    "heart",
    "hair",
    "face",
    "red",
    "blue",
    "green",
    "yellow",
    "white",
    "black",
    "big",
    "small",
    "good",
    "bad",
    "new",
    "old",
    "young",
    "hot",
    "cold",
    "warm",
    "long",
    "short",
    "high",
    "low",
    "fast",
    "slow",
    "happy",
    "sad",
    "easy",
    "difficult",
    "beautiful",
    "cheap",
    "expensive",
    "rich",
    "poor",
    "open",
    "closed",
    "left",
    "right",
    "here",
    "there",
    "now",
    "always",
    "never",
    "often",
    "today",
    "soon",
    "late",
    "early",
    "again",
    "very",
    "much",
    "many",
    "more",
    "little",
    "all",
    "every",
    "one",
    "two",
    "three",
    "four",
    "five",
    "six",
    "seven",
    "eight",
    "nine",
    "ten",
    "hundred",
    "thousand",
    "first",
    "last",
    "go",
    "come",
    "eat",
    "drink",
    "sleep",
    "see",
    "look",
    "hear",
    "listen",
    "speak",
    "say",
    "talk",
    "read",
    "write",
    "learn",
    "know",
    "think",
    "want",
    "love",
    "like",
    "give",
    "take",
    "buy",
    "sell",
    "pay",
    "help",
    "open",
    "close",
    "sit",
    "stand",
    "walk",
    "run",
    "swim",
    "play",
    "sing",
    "dance",
    "cook",
    "wash",
    "wait",
    "live",
    "find",
    "ask",
    "answer",
    "begin",
    "end",
    "stop",
    "call",
    "bring",
    "carry",
    "wear",
    "make",
    "do",
    "have",
    "get",
    "put",
    "use",
    "work",
    "travel",
    "and",
    "or",
    "but",
    "with",
    "without",
    "in",
    "on",
    "under",
    "near",
    "far",
    "before",
    "after",
    "why",
    "what",
    "who",
    "where",
    "when",
    "how",
    "which",
    "I",
    "you",
    "he",
    "she",
    "we",
    "they",
    "this",
    "that",
    "spring",
    "summer",
    "autumn",
    "winter",
    "monday",
    "sunday",
    "weather",
    "music",
    "film",
    "game",
    "country",
    "language",
    "question",
    "problem",
    "idea",
    "life",
    "world",
    "people",
    "shirt",
    "shoe",
    "dress",
    "coat",
    "hat",
    "key",
    "phone",
    "computer",
    "picture",
    "glass",
    "cup",
    "plate",
    "knife",
    "fork",
    "spoon",
    "bottle",
    "box",
    "bag",
};

struct Candidate {
    std::string text;
    std::string key; // the dictionaries' index key
    int commonRank = INT_MAX;
    int score = 0;
};

std::string Lower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string JoinAlternatives(const std::vector<std::string>& alternatives)
{
    std::string joined;
    for (const std::string& alternative : alternatives) {
        if (!joined.empty())
            joined += '|';
        joined += alternative;
    }
    return joined;
}

} // namespace

const std::vector<CoursePhrase>& WrittenPhrases()
{
    static const std::vector<CoursePhrase> phrases = MakeWrittenPhrases();
    return phrases;
}

bool UsableHeadword(const std::string& headword)
{
    if (headword.empty() || headword.size() > 24)
        return false;
    int words = 1;
    for (char c : headword) {
        if (c == ' ') {
            ++words;
        } else if (!(c >= 'a' && c <= 'z') && c != '\'' && c != '-') {
            return false;
        }
    }
    auto isLetter = [](char c) { return c >= 'a' && c <= 'z'; };
    if (!isLetter(headword.front()) || !isLetter(headword.back()))
        return false;
    if (headword.find("  ") != std::string::npos)
        return false;
    // Lone letters other than the article are spelling lessons, not phrases.
    if (headword.size() == 1 && headword != "a")
        return false;
    return words <= 3;
}

std::vector<CourseLevel> BuildCourseContent(const std::vector<NativeDictionary>& dictionaries, int levelCount)
{
    std::vector<CoursePhrase> phrases;
    std::set<std::string> taken;
    for (const CoursePhrase& phrase : WrittenPhrases()) {
        if (taken.insert(Lower(phrase.text)).second)
            phrases.push_back(phrase);
    }

    std::unordered_map<std::string, int> commonRank;
    for (int i = 0; i < static_cast<int>(std::size(kCommonWords)); ++i) {
        commonRank.emplace(Lower(kCommonWords[i]), i);
    }

    // Pass 1: every usable headword, with the number of dictionaries that translate it.
    std::map<std::string, Candidate> candidates; // by lower-case text
    std::map<std::string, int> dictionaryCount;
    for (const NativeDictionary& native : dictionaries) {
        if (native.dictionary == nullptr)
            continue;
        for (const auto& [key, entries] : native.dictionary->entries()) {
            std::vector<const DictdEntry*> believable = native.dictionary->Lookup(key);
            if (believable.empty())
                continue;
            const std::string& text = believable.front()->headword;
            if (!UsableHeadword(text) || taken.count(text) != 0)
                continue;
            if (native.dictionary->Translations(key, 1).empty())
                continue;
            auto [it, fresh] = candidates.try_emplace(text);
            if (fresh) {
                it->second.text = text;
                it->second.key = key;
            }
            ++dictionaryCount[text];
        }
    }

    // Pass 2: the common words first; then short words that many dictionaries know before long
    // or rare ones.
    std::vector<Candidate> ranked;
    ranked.reserve(candidates.size());
    for (auto& [text, candidate] : candidates) {
        auto common = commonRank.find(text);
        if (common != commonRank.end())
            candidate.commonRank = common->second;
        int missing = static_cast<int>(dictionaries.size()) - dictionaryCount[text];
        candidate.score = static_cast<int>(text.size()) + 3 * missing;
        ranked.push_back(candidate);
    }
    std::sort(ranked.begin(), ranked.end(), [](const Candidate& a, const Candidate& b) {
        if (a.commonRank != b.commonRank)
            return a.commonRank < b.commonRank;
        if (a.score != b.score)
            return a.score < b.score;
        return a.text < b.text;
    });

    // Pass 3: fill the levels, translating each phrase from every dictionary that knows it.
    const size_t needed = static_cast<size_t>(std::max(levelCount, 0)) * kPhrasesPerLevel;
    for (const Candidate& candidate : ranked) {
        if (phrases.size() >= needed)
            break;
        CoursePhrase phrase {candidate.text, {}};
        for (const NativeDictionary& native : dictionaries) {
            if (native.dictionary == nullptr)
                continue;
            std::string translation = JoinAlternatives(native.dictionary->Translations(candidate.key, 4));
            if (!translation.empty())
                phrase.translations[native.code] = translation;
        }
        phrases.push_back(std::move(phrase));
    }

    std::vector<CourseLevel> levels;
    for (int level = 0; level < levelCount; ++level) {
        size_t begin = static_cast<size_t>(level) * kPhrasesPerLevel;
        if (begin + kPhrasesPerLevel > phrases.size())
            break;
        CourseLevel courseLevel {level, {}};
        courseLevel.phrases.assign(phrases.begin() + begin, phrases.begin() + begin + kPhrasesPerLevel);
        levels.push_back(std::move(courseLevel));
    }
    return levels;
}

} // namespace wordvane::course
