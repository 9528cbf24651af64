#include "course_content.h"

#include "core_translations.h"
#include "mueller_entry.h"
#include "platform/text_utils.h"
#include "source_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <sstream>
#include <unordered_map>

namespace wordvane::course {
namespace {

// --- Written phrases ---

CoursePhrase Phrase(const char* text, const char* ru, const char* es, const char* fr, const char* pt)
{
    CoursePhrase phrase;
    phrase.text = text;
    phrase.translations = {{"ru", ru}, {"es", es}, {"fr", fr}, {"pt", pt}};
    phrase.handWritten = true;
    return phrase;
}

// Order matters: these phrases open the course in the order written. In each string the first
// alternative is the main translation, so reordering alternatives changes which phrases can share
// a level.
std::vector<CoursePhrase> MakeWrittenPhrases()
{
    return {
        // Greetings and courtesy.
        Phrase("hello", "привет|здравствуйте", "hola", "salut|bonjour", "olá|oi"),
        Phrase("goodbye", "до свидания|пока", "adiós", "au revoir", "adeus|tchau"),
        Phrase("yes", "да", "sí", "oui", "sim"),
        Phrase("no", "нет", "no", "non", "não"),
        Phrase("please", "пожалуйста", "por favor", "s'il vous plaît|s'il te plaît", "por favor"),
        Phrase("thank you", "спасибо", "gracias", "merci", "obrigado|obrigada"),
        Phrase("you're welcome", "не за что|пожалуйста", "de nada", "de rien|je vous en prie", "de nada"),
        Phrase("good morning", "доброе утро", "buenos días", "bonjour", "bom dia"),
        Phrase("good afternoon", "добрый день", "buenas tardes", "bon après-midi|bonjour", "boa tarde"),
        Phrase("good evening", "добрый вечер", "buenas noches|buenas tardes", "bonsoir", "boa noite"),
        Phrase("sorry", "простите|извините", "lo siento|perdón", "désolé|pardon", "desculpe|sinto muito"),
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
        Phrase("good night", "спокойной ночи", "buenas noches", "bonne nuit", "boa noite"),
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

// Words with fewer tagged uses than this are too rare for the course.
constexpr int kMinimumCount = 1;
// Neighbouring frequency bands differ by this factor of use.
constexpr double kBandRatio = 1.35;

// Empty pieces are dropped, so "a||b" and "a|b|" both give a and b, and an empty string gives an
// empty list rather than one empty alternative.
std::vector<std::string> SplitAlternatives(const std::string& joined)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('|', start);
        if (end == std::string::npos)
            end = joined.size();
        if (end > start)
            pieces.push_back(joined.substr(start, end - start));
        // After the last piece this steps past the end of the string, which is what stops the
        // loop.
        start = end + 1;
    }
    return pieces;
}

// The reverse of SplitAlternatives for non-empty alternatives. An empty list gives an empty
// string, which TranslateCandidates reads as "no translation".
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

// Counts blanks, not words: an empty string counts as one word and a double blank adds one.
// Callers test for emptiness separately where it matters.
size_t WordCount(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), ' ')) + 1;
}

bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A dictionary alternative a learner can take as the answer: a word or a short phrase, no
// notes, abbreviations or examples.
bool CleanAlternative(const std::string& text)
{
    // The size is in bytes, not letters: a Cyrillic letter takes two bytes in UTF-8, so 40 allows
    // about 20 Russian letters but 40 plain Latin ones.
    if (text.empty() || text.size() > 40 || WordCount(text) > 3)
        return false;
    if (text.find_first_of("()[]<>{}=|#\"\t;:/\\.!?_~*@0123456789") != std::string::npos)
        return false;
    // A hyphen or apostrophe is accepted inside a word but not at either end, where it marks a
    // fragment such as a prefix or suffix.
    if (text.front() == '-' || text.back() == '-' || text.front() == '\'' || text.back() == '\'')
        return false;
    // Capitals are names ("Japón"); a very long run of letters is words that lost their blanks.
    const size_t letters = static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    // Text must already be in lower case, since FoldCase would change it otherwise. The letter
    // count skips UTF-8 continuation bytes, so "é" counts once; the limit of 18 applies only to
    // text without a blank.
    return FoldCase(text) == text && (letters <= 18 || text.find(' ') != std::string::npos);
}

// --- Machine translation ---

// English given to the translator so that it keeps the word class: "the house", "to run".
std::string EnglishInContext(const std::string& text, char wordClass)
{
    // MachineWord later takes the article or particle off again if the translator carries it over.
    if (wordClass == 'n')
        return "the " + text;
    if (wordClass == 'v')
        return "to " + text;
    return text;
}

// Takes off at most one head, the first in the list that matches: with "para " listed before "la
// ", "para la casa" becomes "la casa". Text that is nothing but the head is returned whole, so the
// result is empty only if the input was.
std::string StripFirst(const std::string& text, std::initializer_list<const char*> heads)
{
    for (const char* head : heads) {
        if (StartsWith(text, head) && text.size() > std::strlen(head))
            return text.substr(std::strlen(head));
    }
    return text;
}

// The translator's answer as a word: lower case, no article or "para", nothing unknown ("*"),
// no generation marks ("#", "@").
std::string MachineWord(const std::string& raw, const std::string& code)
{
    // Folding comes first because the heads and pronouns compared below are written in lower case.
    std::string text = FoldCase(TrimBlanks(raw));
    while (!text.empty() && (text.back() == '.' || text.back() == ','))
        text.pop_back();
    // An empty result means "no usable answer" to the callers, which skip it or fall back on the
    // dictionaries.
    if (text.find_first_of("*#@") != std::string::npos)
        return {};
    if (code == "es")
        text = StripFirst(text, {"para ", "el ", "la ", "los ", "las ", "lo "});
    else if (code == "fr")
        text = StripFirst(text, {"pour ", "le ", "la ", "les ", "l'"});
    else if (code == "pt")
        text = StripFirst(text, {"para ", "o ", "a ", "os ", "as "});
    else if (code == "en")
        text = StripFirst(text, {"to ", "the ", "a ", "an "});
    text = TrimBlanks(text);
    // A conjugated verb ("il élabore", "l'il commette"), not the word.
    if (code == "fr" && (StartsWith(text, "il ") || StartsWith(text, "elle ")))
        return {};
    // Stricter than CleanAlternative alone, which lets three words through: a machine answer may
    // have two at most, counted after the article has come off.
    return CleanAlternative(text) && WordCount(text) <= 2 ? text : std::string();
}

// --- Second sources ---

const DictdDictionary* ReverseDictionary(const CourseSources& sources, const std::string& code)
{
    for (const NativeDictionary& reverse : sources.reverse) {
        if (reverse.code == code)
            return reverse.dictionary;
    }
    return nullptr;
}

// A Russian word as two sources can agree on it: case, stress marks and "ё" as "е" aside
// (freedict writes "она́", Mueller "твёрдый", freedict "твердый").
std::string RussianKey(const std::string& word)
{
    const std::string folded = FoldCase(TrimBlanks(word));
    std::string key;
    key.reserve(folded.size());
    for (size_t i = 0; i < folded.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(folded[i]);
        const unsigned char d = i + 1 < folded.size() ? static_cast<unsigned char>(folded[i + 1]) : 0;
        if (c == 0xCC && (d == 0x81 || d == 0x80)) { // combining acute and grave accents
            ++i;
        } else if (c == 0xD1 && d == 0x91) { // ё
            key += "\xD0\xB5";
            ++i;
        } else {
            key += static_cast<char>(c);
        }
    }
    return key;
}

// How many letters (bytes) must be inserted, removed or replaced to turn one word into the
// other.
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Whether the text is Russian words alone: Cyrillic letters, blanks, hyphens, stress marks.
bool CyrillicWords(const std::string& text)
{
    bool letter = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '-')
            continue;
        if ((c == 0xD0 || c == 0xD1 || c == 0xCC) && i + 1 < text.size()) {
            letter = letter || c != 0xCC;
            ++i;
            continue;
        }
        return false;
    }
    return letter;
}

// The Russian words the French-Russian dictionary gives for a French word, as keys (see
// RussianKey), in its order: the Russian of the French main sense, which is settled first.
// Its entries hold French definitions and sense numbers between the words.
std::vector<std::string> FrenchRussianWords(const DictdDictionary* frenchRussian, const std::string& french)
{
    std::vector<std::string> words;
    if (frenchRussian == nullptr || french.empty())
        return words;
    std::string headword = FoldCase(TrimBlanks(french));
    std::vector<const DictdEntry*> entries = frenchRussian->Lookup(headword);
    // "oeuf" as the dictionary writes it, "œuf".
    for (size_t at = headword.find("oe"); entries.empty() && at != std::string::npos;
         at = headword.find("oe", at + 1))
        entries = frenchRussian->Lookup(headword.substr(0, at) + "\xC5\x93" + headword.substr(at + 2));
    for (const DictdEntry* entry : entries) {
        size_t start = 0;
        const std::string& body = entry->body;
        while (start <= body.size()) {
            size_t end = body.find_first_of(",;\n", start);
            if (end == std::string::npos)
                end = body.size();
            std::string piece = body.substr(start, end - start);
            start = end + 1;
            // "1. кофе 2." : the numbers around a sense.
            std::string kept;
            std::istringstream tokens(piece);
            for (std::string token; tokens >> token;) {
                if (!std::isdigit(static_cast<unsigned char>(token[0])))
                    kept += (kept.empty() ? "" : " ") + token;
            }
            if (!kept.empty() && CyrillicWords(kept)) {
                const std::string key = RussianKey(kept);
                if (std::find(words.begin(), words.end(), key) == words.end())
                    words.push_back(key);
            }
        }
    }
    return words;
}

// Whether the reverse dictionary's main sense of the translation is the English word ("pombo":
// "dove, pigeon"), a verb with or without "to". A later sense is another meaning ("cortège":
// "suite, train, procession" is no railway train).
bool ReverseAgrees(const DictdDictionary& reverse, const std::string& translation, const std::string& english)
{
    std::vector<std::string> back = reverse.Translations(FoldCase(translation), 1);
    if (back.empty())
        return false;
    std::string word = FoldCase(TrimBlanks(back.front()));
    if (StartsWith(word, "to "))
        word = word.substr(3);
    return word == english;
}

// Whether the reverse dictionary gives the English word in any sense of the translation.
bool ReverseLists(const DictdDictionary& reverse, const std::string& translation, const std::string& english)
{
    for (const std::string& back : reverse.Translations(FoldCase(translation), 12)) {
        std::string word = FoldCase(TrimBlanks(back));
        if (StartsWith(word, "to "))
            word = word.substr(3);
        if (word == english)
            return true;
    }
    return false;
}

// Whether the reverse dictionary confirms the translation of the English word: its main sense
// is the word, and the translation is not the English word itself, which would answer its own
// question.
bool ReverseConfirms(const DictdDictionary& reverse, const std::string& translation, const std::string& english)
{
    return FoldCase(translation) != english && ReverseAgrees(reverse, translation, english);
}

// Whether the reverse dictionary knows the translation and gives the English word in none of
// its senses: it says the translation means something else ("soir": "evening", not "late").
bool ReverseRefutes(const DictdDictionary& reverse, const std::string& translation, const std::string& english)
{
    const std::string folded = FoldCase(translation);
    if (reverse.Lookup(folded).empty())
        return false;
    for (const std::string& back : reverse.Translations(folded, 12)) {
        std::string word = FoldCase(TrimBlanks(back));
        if (StartsWith(word, "to "))
            word = word.substr(3);
        if (word == english)
            return false;
    }
    return true;
}

// --- Candidates ---

struct Candidate {
    std::string text;
    WordFrequency frequency;
    int band = 0;
    std::vector<std::string> russian; // from the Mueller dictionary
    std::map<std::string, std::string> translations;
    bool doubtful = false; // a main translation is a word the translator does not know
    // Russian alternatives both Mueller and freedict give, folded.
    std::set<std::string> russianAgreed;
    // Every Russian word Mueller lists for the word in any sense, by RussianKey: a word the
    // French-Russian dictionary gives for the French main sense is confirmed when Mueller
    // lists it too ("банк" for "bank", where Mueller's first sense is "вал").
    std::map<std::string, std::string> russianListed;
    // By native code, what the translator reads a folded alternative back as: English for
    // Spanish, Spanish for French and Portuguese.
    std::map<std::string, std::map<std::string, std::string>> readBack;
    std::map<std::string, std::string> machineWord; // the translator's word, by native code
    // By native code, the folded alternatives the translator does not know: misspellings
    // ("bázico") or rare words.
    std::map<std::string, std::set<std::string>> unknownWords;
    // By native code, the reverse dictionary's headwords whose main sense is the word ("tard"
    // for "late", "clé" for "key"): listed senses the first source may lack.
    std::map<std::string, std::vector<std::string>> reverseHeadwords;
    // The Spanish words of the phrase (the dictionary's and the translator's), folded: a French
    // or Portuguese word read back as one of them is not another sense.
    std::set<std::string> spanish;
};

// By English word, the headwords of a reverse dictionary whose main sense it is.
std::map<std::string, std::vector<std::string>> HeadwordsByMainSense(const DictdDictionary& reverse)
{
    std::map<std::string, std::vector<std::string>> byEnglish;
    for (const auto& [headword, entries] : reverse.entries()) {
        std::vector<std::string> back = reverse.Translations(headword, 1);
        if (back.empty() || !CleanAlternative(headword))
            continue;
        std::string word = FoldCase(TrimBlanks(back.front()));
        if (StartsWith(word, "to "))
            word = word.substr(3);
        std::vector<std::string>& headwords = byEnglish[word];
        if (headwords.size() < 6)
            headwords.push_back(headword);
    }
    return byEnglish;
}

// A word's place in the shuffle of equally used words: a hash of the word (FNV-1a), the same on
// every build and machine.
uint64_t ShufflePosition(const std::string& word)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : word) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The Mueller entry written exactly as the word: a capitalised or upper-case headword is a
// name or an abbreviation.
const DictdEntry* MuellerEntry(const DictdDictionary& mueller, const std::string& text)
{
    // Lookup can return entries whose headword is spelled differently from the text asked for, so
    // each is compared exactly. Without an exact match the result is null, and RankedCandidates
    // then drops the word.
    for (const DictdEntry* entry : mueller.Lookup(text)) {
        if (entry->headword == text)
            return entry;
    }
    return nullptr;
}

// Collects from every dictionary listed for the language, in list order, keeping the first of any
// duplicates. Entries with a null dictionary are skipped, so a missing dictionary only shortens
// the list.
std::vector<std::string> DictionaryAlternatives(const CourseSources& sources, const std::string& code,
    const std::string& text)
{
    std::vector<std::string> clean;
    for (const NativeDictionary& native : sources.dictionaries) {
        if (native.code != code || native.dictionary == nullptr)
            continue;
        for (const std::string& alternative : native.dictionary->Translations(text, 12)) {
            // Only blanks are trimmed here. CleanAlternative then refuses anything not already in
            // lower case, so the plain comparison below is enough to find duplicates.
            std::string folded = TrimBlanks(alternative);
            if (CleanAlternative(folded) && std::find(clean.begin(), clean.end(), folded) == clean.end())
                clean.push_back(folded);
        }
    }
    return clean;
}

// The dictionary's alternatives the translator knows, the machine's word first when the
// dictionary agrees with it; the machine's word alone when it knows none of them; the unknown
// ones only when there is nothing else. At most three.
std::string Combine(std::vector<std::string> known, const std::vector<std::string>& unknown,
    const std::string& machine, bool machineAllowed)
{
    // Moves the machine's word to the front and shifts the ones before it back by one, keeping
    // their order: with "c" from the machine, {a, b, c} becomes {c, a, b}. Reports whether the
    // word was found; an empty machine word never agrees. The word needs no folding, as
    // MachineWord has done it.
    auto agreeing = [&machine](std::vector<std::string>& list) {
        auto agreed = std::find_if(list.begin(), list.end(),
            [&](const std::string& alternative) { return FoldCase(alternative) == machine; });
        if (!machine.empty() && agreed != list.end())
            std::rotate(list.begin(), agreed, agreed + 1);
        return !machine.empty() && agreed != list.end();
    };
    // The call on the left runs even when the list is not empty, since it does the reordering. If
    // some alternatives are known but none agrees with the machine, the list stays as it is and
    // the machine's word is ignored.
    if (!agreeing(known) && known.empty()) {
        std::vector<std::string> rest = unknown;
        // With no known alternative, the unknown ones are used if the machine's word is among
        // them, if there is no such word, or if it may not be used. If there are no unknown ones
        // either, the result is an empty string.
        if (agreeing(rest) || machine.empty() || !machineAllowed)
            known = rest;
        else
            known = {machine};
    }
    // Cut only after the reordering, so that an agreeing word from fourth place or later is not
    // lost.
    if (known.size() > 3)
        known.resize(3);
    return JoinAlternatives(known);
}

// A main translation equal to the phrase itself answers its own question: another alternative
// goes first; with none, the translation is dropped, unless the language's own dictionary has
// the word in that sense (the second-source check then decides).
void AvoidSelfAnswer(const CourseSources& sources, CoursePhrase& phrase)
{
    const std::string own = FoldCase(phrase.text);
    for (auto it = phrase.translations.begin(); it != phrase.translations.end();) {
        std::vector<std::string> alternatives = SplitAlternatives(it->second);
        std::stable_partition(alternatives.begin(), alternatives.end(),
            [&](const std::string& alternative) { return FoldCase(alternative) != own; });
        const DictdDictionary* reverse = ReverseDictionary(sources, it->first);
        const bool real = reverse != nullptr && ReverseAgrees(*reverse, own, own);
        if (alternatives.empty() || (FoldCase(alternatives.front()) == own && !real)) {
            it = phrase.translations.erase(it);
            continue;
        }
        it->second = JoinAlternatives(alternatives);
        ++it;
    }
}

// Asks for an entry in every course language, not for its quality. The two CourseNativeCodes calls
// must give the same container, or the iterators would not belong together.
bool FullyTranslated(const CoursePhrase& phrase)
{
    return std::all_of(CourseNativeCodes().begin(), CourseNativeCodes().end(),
        [&](const std::string& code) { return phrase.translations.count(code) != 0; });
}

std::vector<Candidate> RankedCandidates(const CourseSources& sources, std::set<std::string>& taken)
{
    std::vector<Candidate> ranked;
    if (sources.frequencies == nullptr)
        return ranked;
    int topCount = 1;
    for (const auto& [lemma, frequency] : *sources.frequencies)
        topCount = std::max(topCount, frequency.count);

    std::unordered_map<std::string, int> coreRank;
    for (int i = 0; i < static_cast<int>(std::size(kCommonWords)); ++i)
        coreRank.emplace(kCommonWords[i], i);

    std::vector<Candidate> all;
    for (const auto& [lemma, frequency] : *sources.frequencies) {
        bool core = coreRank.count(lemma) != 0;
        if (!core && frequency.count < kMinimumCount)
            continue;
        Candidate candidate;
        candidate.text = lemma;
        candidate.frequency = frequency;
        candidate.band = core ? 0 : FrequencyBand(frequency.count, topCount);
        all.push_back(std::move(candidate));
    }
    // Core words that WordNet does not count (pronouns, conjunctions) still come first.
    for (const auto& [word, rank] : coreRank) {
        if (sources.frequencies->count(word) == 0) {
            Candidate candidate;
            candidate.text = word;
            candidate.frequency.wordClass = 'x';
            all.push_back(std::move(candidate));
        }
    }
    std::sort(all.begin(), all.end(), [&](const Candidate& a, const Candidate& b) {
        if (a.band != b.band)
            return a.band < b.band;
        if (a.band == 0)
            return coreRank.at(a.text) < coreRank.at(b.text);
        // Within a band: the more used first, and words used alike in a fixed shuffle, so that
        // a level mixes word classes and never reads as the alphabet.
        if (a.frequency.count != b.frequency.count)
            return a.frequency.count > b.frequency.count;
        const uint64_t shuffledA = ShufflePosition(a.text);
        const uint64_t shuffledB = ShufflePosition(b.text);
        if (shuffledA != shuffledB)
            return shuffledA < shuffledB;
        return a.text < b.text;
    });

    for (Candidate& candidate : all) {
        const std::string& text = candidate.text;
        if (!UsableHeadword(text) || taken.count(text) != 0 || sources.blocked.words.count(text) != 0)
            continue;
        if (coreRank.count(text) == 0 && BlockedByRule(sources.blocked, text, *sources.frequencies))
            continue;
        const std::vector<std::string> variants = SpellingVariants(text);
        if (std::any_of(variants.begin(), variants.end(), [&](const std::string& v) { return taken.count(v); }))
            continue;
        if (sources.mueller != nullptr) {
            const DictdEntry* entry = MuellerEntry(*sources.mueller, text);
            if (entry == nullptr)
                continue;
            MuellerSense sense = MuellerMainSense(entry->body, candidate.frequency.wordClass);
            // Only a pointer at another spelling, or a word of old books, slang or swearing.
            if (!sense.seeAlso.empty()
                || std::any_of(sense.labels.begin(), sense.labels.end(), AvoidedUsageLabel))
                continue;
            candidate.russian = sense.words;
            for (const std::string& word : MuellerListedWords(entry->body))
                candidate.russianListed.emplace(RussianKey(word), word);
        }
        taken.insert(text);
        ranked.push_back(std::move(candidate));
    }
    return ranked;
}

// The translator pair that reads a native language: its "*" marks words it does not know.
const char* KnownWordsPair(const std::string& code)
{
    // Any code other than "es" and "fr" gets the Portuguese pair, so a further language needs its
    // own case here.
    return code == "es" ? "spa-eng" : code == "fr" ? "fr-es" : "pt-es";
}

void TranslateCandidates(const CourseSources& sources, std::vector<Candidate>& candidates)
{
    // The machine's words for every single-word candidate, in three batched runs.
    std::vector<std::string> machineEs(candidates.size()), machineFr(candidates.size()),
        machinePt(candidates.size());
    if (sources.machine != nullptr) {
        std::vector<std::string> english;
        std::vector<size_t> at;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (WordCount(candidates[i].text) == 1) {
                english.push_back(EnglishInContext(candidates[i].text, candidates[i].frequency.wordClass));
                at.push_back(i);
            }
        }
        std::vector<std::string> spanish = sources.machine->Translate("eng-spa", english);
        std::vector<std::string> pivot;
        std::vector<size_t> pivotAt;
        for (size_t k = 0; k < at.size(); ++k) {
            machineEs[at[k]] = MachineWord(spanish[k], "es");
            // "to fracture" as "a fractura": the translator read "to" as a preposition; "the
            // confines" as "limita": it read the noun as a verb and dropped the article.
            const std::string raw = FoldCase(TrimBlanks(spanish[k]));
            const char wordClass = candidates[at[k]].frequency.wordClass;
            if (wordClass == 'v' && StartsWith(raw, "a "))
                machineEs[at[k]].clear();
            if (wordClass == 'n' && !StartsWith(raw, "el ") && !StartsWith(raw, "la ") && !StartsWith(raw, "los ")
                && !StartsWith(raw, "las ") && !StartsWith(raw, "lo "))
                machineEs[at[k]].clear();
            if (machineEs[at[k]].empty())
                continue;
            // With its article, so that French and Portuguese keep the noun a noun.
            std::string withArticle = FoldCase(TrimBlanks(spanish[k]));
            while (!withArticle.empty() && withArticle.back() == '.')
                withArticle.pop_back();
            pivot.push_back(StripFirst(withArticle, {"para "}));
            pivotAt.push_back(at[k]);
        }
        std::vector<std::string> french = sources.machine->Translate("es-fr", pivot);
        std::vector<std::string> portuguese = sources.machine->Translate("es-pt", pivot);
        for (size_t k = 0; k < pivotAt.size(); ++k) {
            machineFr[pivotAt[k]] = MachineWord(french[k], "fr");
            machinePt[pivotAt[k]] = MachineWord(portuguese[k], "pt");
        }
    }

    // The dictionaries' alternatives, each checked against the translator's word list: freedict
    // holds words run together ("billetedeviaje") and misspellings ("dificil"). The translator
    // does not know every real word either, so an unknown one is only a last resort.
    std::map<std::string, std::vector<std::vector<std::string>>> dictionary;
    std::map<std::string, std::vector<std::vector<std::string>>> doubtfulByCode;
    for (const char* code : {"es", "fr", "pt"}) {
        std::vector<std::vector<std::string>>& lists = dictionary[code];
        lists.resize(candidates.size());
        std::vector<std::string> flat;
        const std::vector<std::string>& machine
            = code == std::string("es") ? machineEs : code == std::string("fr") ? machineFr : machinePt;
        const DictdDictionary* reverse = ReverseDictionary(sources, code);
        const std::map<std::string, std::vector<std::string>> byMainSense
            = reverse != nullptr ? HeadwordsByMainSense(*reverse) : std::map<std::string, std::vector<std::string>>();
        for (size_t i = 0; i < candidates.size(); ++i) {
            lists[i] = DictionaryAlternatives(sources, code, candidates[i].text);
            flat.insert(flat.end(), lists[i].begin(), lists[i].end());
            if (!machine[i].empty())
                flat.push_back(machine[i]);
            auto headwords = byMainSense.find(candidates[i].text);
            if (headwords != byMainSense.end() && WordCount(candidates[i].text) == 1) {
                candidates[i].reverseHeadwords[code] = headwords->second;
                flat.insert(flat.end(), headwords->second.begin(), headwords->second.end());
            }
        }
        if (sources.machine == nullptr)
            continue;
        std::sort(flat.begin(), flat.end());
        flat.erase(std::unique(flat.begin(), flat.end()), flat.end());
        std::vector<std::string> analysed = sources.machine->Translate(KnownWordsPair(code), flat);
        std::set<std::string> unknown;
        for (size_t k = 0; k < flat.size(); ++k) {
            // No answer at all (the translator is missing) says nothing about the word.
            if (analysed[k].find('*') != std::string::npos)
                unknown.insert(flat[k]);
        }
        // What each alternative means, read back: into English for Spanish, into Spanish for
        // French and Portuguese (the translator's pivot).
        const std::string back = std::string(code) == "es" ? "en" : "es";
        std::map<std::string, std::string> meaning;
        for (size_t k = 0; k < flat.size(); ++k)
            meaning[flat[k]] = MachineWord(analysed[k], back);
        std::vector<std::vector<std::string>>& doubtful = doubtfulByCode[code];
        doubtful.resize(candidates.size());
        for (size_t i = 0; i < lists.size(); ++i) {
            for (const std::string& alternative : lists[i]) {
                if (unknown.count(alternative) != 0)
                    candidates[i].unknownWords[code].insert(FoldCase(alternative));
            }
            // A word the translator does not know but the language's own dictionary gives that
            // sense ("pichón": "dove, pigeon"; "bulle": "bladder, bubble") is a real word of it.
            auto known = [&](const std::string& alternative) {
                return unknown.count(alternative) == 0
                    || (reverse != nullptr && ReverseLists(*reverse, alternative, candidates[i].text));
            };
            auto split = std::stable_partition(lists[i].begin(), lists[i].end(), known);
            doubtful[i].assign(split, lists[i].end());
            lists[i].erase(split, lists[i].end());
            // Alternatives that read back as the word itself go first ("cabina" reads back as
            // "booth", not "stand").
            std::set<std::string> same;
            if (back == "en") {
                same.insert(candidates[i].text);
            } else {
                same.insert(machineEs[i]);
                for (const std::string& spanish : dictionary["es"][i])
                    same.insert(FoldCase(spanish));
                same.erase(std::string());
                candidates[i].spanish = same;
            }
            auto confirmed = std::stable_partition(lists[i].begin(), lists[i].end(),
                [&](const std::string& alternative) { return same.count(meaning[alternative]) != 0; });
            // What the translator reads each alternative back as, for the second-source check.
            for (const std::vector<std::string>* list :
                {&lists[i], &doubtful[i], &candidates[i].reverseHeadwords[code]}) {
                for (const std::string& alternative : *list)
                    candidates[i].readBack[code][FoldCase(alternative)] = meaning[alternative];
            }
            if (!machine[i].empty() && meaning.count(machine[i]) != 0)
                candidates[i].readBack[code][machine[i]] = meaning[machine[i]];
            // None does: the dictionary's entry is another sense or word class ("here" as
            // "tenga"), and the translator's word leads if it reads back as the word itself
            // (not "quick" as "rápidamente", which reads back as "quickly"), unless the
            // language's own dictionary confirms one of them (French "touche" for "key" stays,
            // not the translator's "ton", read from the Spanish "tono").
            const std::string& word = machine[i];
            const bool reverseConfirmed = reverse != nullptr
                && std::any_of(lists[i].begin(), lists[i].end(), [&](const std::string& alternative) {
                       return ReverseConfirms(*reverse, alternative, candidates[i].text);
                   });
            if (confirmed == lists[i].begin() && !reverseConfirmed && !word.empty() && same.count(meaning[word]) != 0
                && WordCount(candidates[i].text) == 1) {
                auto present = std::find_if(lists[i].begin(), lists[i].end(),
                    [&](const std::string& alternative) { return FoldCase(alternative) == word; });
                if (present == lists[i].end())
                    lists[i].insert(lists[i].begin(), word);
            }
        }
    }

    for (size_t i = 0; i < candidates.size(); ++i) {
        Candidate& candidate = candidates[i];
        // The translator mangles phrases ("look at"): it only fills in single words.
        const bool machineAllowed = WordCount(candidate.text) == 1;
        std::vector<std::string> russian = candidate.russian;
        if (russian.empty())
            russian = DictionaryAlternatives(sources, "ru", candidate.text);
        auto doubtful = [&](const char* code) {
            auto it = doubtfulByCode.find(code);
            return it == doubtfulByCode.end() ? std::vector<std::string>() : it->second[i];
        };
        // Russian: the Mueller word that freedict gives too.
        if (!candidate.russian.empty()) {
            for (const std::string& word : DictionaryAlternatives(sources, "ru", candidate.text)) {
                if (std::find(candidate.russian.begin(), candidate.russian.end(), word) != candidate.russian.end())
                    candidate.russianAgreed.insert(FoldCase(word));
            }
        }
        std::string ru = Combine(russian, {}, {}, false);
        if (machineAllowed) {
            candidate.machineWord["es"] = machineEs[i];
            candidate.machineWord["fr"] = machineFr[i];
            candidate.machineWord["pt"] = machinePt[i];
        }
        std::string es = Combine(dictionary["es"][i], doubtful("es"), machineEs[i], machineAllowed);
        std::string fr = Combine(dictionary["fr"][i], doubtful("fr"), machineFr[i], machineAllowed);
        std::string pt = Combine(dictionary["pt"][i], doubtful("pt"), machinePt[i], machineAllowed);
        for (auto [code, translation] : {std::pair {"ru", &ru}, {"es", &es}, {"fr", &fr}, {"pt", &pt}}) {
            if (translation->empty())
                continue;
            candidate.translations[code] = *translation;
            const std::vector<std::string> unknown = doubtful(code);
            if (std::find(unknown.begin(), unknown.end(), MainTranslation(*translation)) != unknown.end())
                candidate.doubtful = true;
        }
    }
}

// The dictionaries hold words with their apostrophes or hyphens lost ("sarrêter" beside
// "s'arrêter", "meio dia" beside "meio-dia", "parechocs" beside "pare-chocs"): such a twin of
// another alternative is dropped. Their
// typographic hyphens ("faire‐part") become the keyboard's, without a blank before them ("arc
// -en-ciel"), so that the same word is written once.
void DropUnpunctuatedTwins(CoursePhrase& phrase)
{
    auto plainHyphens = [](std::string text) {
        for (size_t at; (at = text.find("\xE2\x80\x90")) != std::string::npos;)
            text.replace(at, 3, "-");
        for (size_t at; (at = text.find(" -")) != std::string::npos;)
            text.erase(at, 1);
        return text;
    };
    auto bare = [](std::string text) {
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\'' || c == '-' || c == ' '; }),
            text.end());
        return FoldCase(text);
    };
    for (auto& [code, translation] : phrase.translations) {
        std::vector<std::string> alternatives;
        for (const std::string& alternative : SplitAlternatives(translation)) {
            const std::string plain = plainHyphens(alternative);
            if (std::find(alternatives.begin(), alternatives.end(), plain) == alternatives.end())
                alternatives.push_back(plain);
        }
        std::vector<std::string> kept;
        for (const std::string& alternative : alternatives) {
            const bool twin = alternative.find_first_of("'-") == std::string::npos
                && std::any_of(alternatives.begin(), alternatives.end(), [&](const std::string& other) {
                       return other.find_first_of("'-") != std::string::npos && bare(other) == bare(alternative);
                   });
            if (!twin)
                kept.push_back(alternative);
        }
        if (!kept.empty())
            translation = JoinAlternatives(kept);
    }
}

// An alternative written as the English phrase is a word of the language only where the
// language's own dictionary has it ("taxi"); elsewhere it is the English word standing in
// ("bug", "clip", "video" for "vídeo").
void DropStandIns(const CourseSources& sources, CoursePhrase& phrase)
{
    const std::string own = FoldCase(phrase.text);
    for (auto it = phrase.translations.begin(); it != phrase.translations.end();) {
        const DictdDictionary* reverse = ReverseDictionary(sources, it->first);
        std::vector<std::string> alternatives = SplitAlternatives(it->second);
        if (reverse != nullptr) {
            alternatives.erase(std::remove_if(alternatives.begin(), alternatives.end(),
                                   [&](const std::string& alternative) {
                                       return FoldCase(alternative) == own && reverse->Lookup(own).empty();
                                   }),
                alternatives.end());
        }
        if (alternatives.empty()) {
            it = phrase.translations.erase(it);
            continue;
        }
        it->second = JoinAlternatives(alternatives);
        ++it;
    }
}

// Puts first, in each language, an alternative a second source agrees with where the main one
// has none, or one both sources agree with where only one agrees with the main one, and marks
// the languages whose main translation is so confirmed. One sense for all languages: a French
// or Portuguese word agrees when the translator reads it back as the Spanish main translation,
// which is settled first; a Spanish one when it reads back as the English word; any when the
// language's reverse dictionary gives the English word (see ReverseConfirms). Besides the
// listed alternatives and the translator's word, the reverse dictionary's own headwords for the
// English word are candidates ("tard" for "late"). Russian has its own two: freedict's
// English-Russian word, and the Russian the French-Russian dictionary gives for the French main
// translation (the same sense in both languages), each counting where Mueller lists the word
// too; those Russian words are its candidates. Where nothing else is confirmed, the English
// word itself is the translation when the language's own dictionary has it with that main sense
// ("train" in French). Returns whether a language with a second source is left unconfirmed.
bool PreferConfirmed(const CourseSources& sources, const Candidate& candidate, CoursePhrase& phrase)
{
    bool unconfirmed = false;
    const std::string own = FoldCase(phrase.text);
    for (const char* code : {"es", "fr", "pt", "ru"}) {
        auto entry = phrase.translations.find(code);
        if (entry == phrase.translations.end())
            continue;
        const bool spanish = std::string(code) == "es";
        const bool russian = std::string(code) == "ru";
        const auto french = phrase.translations.find("fr");
        const std::vector<std::string> frenchRussian = russian && french != phrase.translations.end()
            ? FrenchRussianWords(sources.frenchRussian, MainTranslation(french->second))
            : std::vector<std::string>();
        const std::set<std::string> frenchSense(frenchRussian.begin(), frenchRussian.end());
        auto listed = [&](const std::string& alternative) {
            return candidate.russianListed.count(RussianKey(alternative)) != 0;
        };
        const std::string sense = spanish ? own
            : phrase.translations.count("es") != 0 ? FoldCase(MainTranslation(phrase.translations["es"]))
                                                   : std::string();
        auto readBack = candidate.readBack.find(code);
        const DictdDictionary* reverse = ReverseDictionary(sources, code);
        // The English word itself answers its own question, however real a word of the language.
        auto allowed = [&](const std::string& alternative) { return FoldCase(alternative) != own; };
        // The translator's round trip names the sense itself; the reverse dictionary only the
        // English word, so it is asked second.
        auto roundTrip = [&](const std::string& alternative) {
            const std::string folded = FoldCase(alternative);
            if (!allowed(alternative))
                return false;
            if (russian)
                return frenchSense.count(RussianKey(alternative)) != 0 && listed(alternative);
            if (readBack == candidate.readBack.end() || sense.empty())
                return false;
            auto meaning = readBack->second.find(folded);
            return meaning != readBack->second.end() && meaning->second == sense;
        };
        // A verb for a noun or an adjective, or another word for a verb, is another sense,
        // whatever the reverse dictionary says: it is a verb when the translator reads it back
        // as one too (for Spanish the shape alone tells).
        auto verbForOther = [&](const std::string& alternative) {
            const char wordClass = candidate.frequency.wordClass;
            // Every verb of these languages has an infinitive's shape: any other word is not one.
            if (wordClass == 'v' && WordCount(phrase.text) == 1)
                return !LooksLikeInfinitive(code, alternative);
            if ((wordClass != 'n' && wordClass != 'a') || !LooksLikeInfinitive(code, alternative))
                return false;
            if (spanish || readBack == candidate.readBack.end())
                return true;
            auto meaning = readBack->second.find(FoldCase(alternative));
            return meaning == readBack->second.end() || meaning->second.empty()
                || LooksLikeInfinitive("es", meaning->second);
        };
        auto reverseSays = [&](const std::string& alternative) {
            if (russian)
                return allowed(alternative) && candidate.russianAgreed.count(FoldCase(alternative)) != 0;
            return allowed(alternative) && reverse != nullptr && ReverseConfirms(*reverse, alternative, own)
                && !verbForOther(alternative);
        };
        auto sources2 = [&](const std::string& alternative) {
            return (roundTrip(alternative) ? 1 : 0) + (reverseSays(alternative) ? 1 : 0);
        };
        std::vector<std::string> alternatives = SplitAlternatives(entry->second);
        // Another alternative takes the main one's place only when one source confirms it and
        // neither says it means something else: one source alone often confirms another sense.
        // Read back as another of the phrase's Spanish words is the same sense in other words
        // ("tard" as "tarde" where the Spanish main word is "tardío").
        auto contradicted = [&](const std::string& alternative) {
            if (reverse != nullptr && ReverseRefutes(*reverse, alternative, own))
                return true;
            if (readBack == candidate.readBack.end() || sense.empty())
                return false;
            auto meaning = readBack->second.find(FoldCase(alternative));
            return meaning != readBack->second.end() && !meaning->second.empty() && meaning->second != sense
                && (spanish || candidate.spanish.count(meaning->second) == 0);
        };
        std::vector<std::string> headwords;
        if (auto found = candidate.reverseHeadwords.find(code); found != candidate.reverseHeadwords.end())
            headwords = found->second;
        for (const std::string& key : frenchRussian) {
            if (auto word = candidate.russianListed.find(key); word != candidate.russianListed.end())
                headwords.push_back(word->second);
        }
        auto putFirst = [&](const std::string& alternative) {
            alternatives.erase(std::remove(alternatives.begin(), alternatives.end(), alternative), alternatives.end());
            alternatives.insert(alternatives.begin(), alternative);
            if (alternatives.size() > 3)
                alternatives.resize(3);
        };
        if (auto unknown = candidate.unknownWords.find(code); unknown != candidate.unknownWords.end()
            && unknown->second.count(FoldCase(alternatives.front())) != 0) {
            // A main word the translator does not know, and a known word spelt almost
            // alike that a second source confirms: the first is misspelt ("bázico" for "básico",
            // "cigarillo" for "cigarrillo").
            const std::string main = Plain(alternatives.front());
            auto known = [&](const std::string& word) {
                return unknown->second.count(FoldCase(word)) == 0 && word.find('-') == std::string::npos
                    && EditDistance(Plain(word), main) <= 2 && sources2(word) > 0
                    && !contradicted(word);
            };
            auto found = std::find_if(alternatives.begin() + 1, alternatives.end(), known);
            auto machine = candidate.machineWord.find(code);
            std::string right;
            if (found != alternatives.end())
                right = *found;
            else if (machine != candidate.machineWord.end() && !machine->second.empty()
                && roundTrip(machine->second) && known(machine->second))
                right = machine->second;
            if (!right.empty()) {
                alternatives.erase(alternatives.begin());
                putFirst(right);
            }
        }
        // The language's real word, spelled as the English one: the question answers itself, but
        // any other word would teach another sense. The language's own dictionary gives it the
        // sense: as its main one, or as any where it knows nothing of the first source's word
        // ("technique" lists "technics" first; "technicienne" is not there). Not where an
        // alternative is the word with its accents: the dictionaries hold misspelt headwords
        // ("edition" beside "édition").
        const auto same = std::find_if(alternatives.begin(), alternatives.end(),
            [&](const std::string& alternative) { return FoldCase(alternative) == own; });
        const std::string ownWord = same != alternatives.end() ? *same : phrase.text;
        const bool accented
            = std::any_of(alternatives.begin(), alternatives.end(), [&](const std::string& alternative) {
                  return FoldCase(alternative) != own && Plain(alternative) == own;
              });
        const bool realWord = !russian && reverse != nullptr && !accented
            && (ReverseAgrees(*reverse, own, own)
                || (ReverseLists(*reverse, own, own)
                    && reverse->Lookup(FoldCase(alternatives.front())).empty()));
        const int mainSources = sources2(alternatives.front());
        bool confirmed = mainSources > 0;
        if (mainSources == 0) {
            auto found = std::find_if(alternatives.begin(), alternatives.end(), [&](const std::string& alternative) {
                return sources2(alternative) > 0 && !contradicted(alternative);
            });
            // None: the translator's own word, when it reads back as the sense and no reverse
            // dictionary says otherwise ("late" in Portuguese as "tardio"); then the reverse
            // dictionary's headwords ("late" in French as "tard", not "soir").
            auto machine = candidate.machineWord.find(code);
            if (found != alternatives.end()) {
                putFirst(std::string(*found));
                confirmed = true;
            } else if (machine != candidate.machineWord.end() && !machine->second.empty() && roundTrip(machine->second)
                && !(reverse != nullptr && ReverseRefutes(*reverse, machine->second, own))) {
                putFirst(std::string(machine->second));
                confirmed = true;
            } else {
                auto headword = std::find_if(headwords.begin(), headwords.end(), [&](const std::string& word) {
                    return sources2(word) > 0 && !contradicted(word);
                });
                if (headword != headwords.end()) {
                    putFirst(*headword);
                    confirmed = true;
                }
            }
        } else if (mainSources == 1) {
            // Both sources agree on another word: the one the languages' senses share ("key" in
            // French as "clé", which reads back as the Spanish "llave", not "touche", "tecla").
            std::vector<std::string> others(alternatives.begin() + 1, alternatives.end());
            others.insert(others.end(), headwords.begin(), headwords.end());
            auto both = std::find_if(
                others.begin(), others.end(), [&](const std::string& word) { return sources2(word) == 2; });
            if (both != others.end()) {
                putFirst(std::string(*both));
            } else if (realWord && !reverseSays(alternatives.front())) {
                // Confirmed only by the round trip through Spanish, which has one word for two
                // senses ("técnica": "technique" and "technicienne"): the language's own
                // dictionary goes before it.
                putFirst(ownWord);
            }
        }
        if (!confirmed && realWord) {
            putFirst(ownWord);
            confirmed = true;
        }
        const bool secondSource = russian ? sources.frenchRussian != nullptr
                || std::any_of(sources.dictionaries.begin(), sources.dictionaries.end(),
                    [](const NativeDictionary& native) {
                        return native.code == "ru" && native.dictionary != nullptr;
                    })
                                          : reverse != nullptr || readBack != candidate.readBack.end();
        if (!confirmed) {
            unconfirmed = unconfirmed || secondSource;
            // Its own spelling only where it is the real word, which it was not.
            if (FoldCase(alternatives.front()) == own)
                phrase.translations.erase(entry);
            continue;
        }
        entry->second = JoinAlternatives(alternatives);
        phrase.confirmed.insert(code);
    }
    return unconfirmed;
}

// --- Levels ---

// Whether phrase can join the level without two phrases sharing a main translation, or a
// translation being another phrase's text.
class LevelFill {
public:
    bool Fits(const CoursePhrase& phrase) const
    {
        const std::string own = FoldCase(phrase.text);
        if (answers_.count(own) != 0)
            return false;
        // Past the first levels no class fills a level: at most half verbs, adjectives or
        // adverbs, and never nouns alone. The phrases that waited for their confirmation would
        // otherwise come together.
        if (mixClasses && phrase.band > 0 && phrase.wordClass != 0) {
            auto count = classes_.find(phrase.wordClass);
            const int most = phrase.wordClass == 'n' ? kPhrasesPerLevel - 3 : kPhrasesPerLevel / 2;
            if (count != classes_.end() && count->second >= most)
                return false;
        }
        // The placement test asks without teaching: a question answering itself there gives
        // levels away. The written phrases keep their levels (only a course of a few levels
        // tests them).
        if (placement && !phrase.handWritten) {
            for (const auto& [code, translation] : phrase.translations) {
                if (FoldCase(MainTranslation(translation)) == own)
                    return false;
            }
        }
        for (const auto& [code, translation] : phrase.translations) {
            if (mains_.count(code + '\t' + FoldCase(MainTranslation(translation))) != 0)
                return false;
            for (const std::string& alternative : SplitAlternatives(translation)) {
                std::string folded = FoldCase(alternative);
                if (folded != own && texts_.count(folded) != 0)
                    return false;
            }
        }
        return true;
    }

    void Add(const CoursePhrase& phrase)
    {
        const std::string own = FoldCase(phrase.text);
        texts_.insert(own);
        if (phrase.band > 0 && phrase.wordClass != 0)
            ++classes_[phrase.wordClass];
        for (const auto& [code, translation] : phrase.translations) {
            mains_.insert(code + '\t' + FoldCase(MainTranslation(translation)));
            for (const std::string& alternative : SplitAlternatives(translation)) {
                if (FoldCase(alternative) != own)
                    answers_.insert(FoldCase(alternative));
            }
        }
        phrases.push_back(phrase);
    }

    std::vector<CoursePhrase> phrases;
    bool placement = false; // a level the placement test draws its questions from
    bool mixClasses = false;

private:
    std::map<char, int> classes_;
    // Folded English texts of the phrases in the level.
    std::set<std::string> texts_;
    // Main translations as language code, tab, folded text.
    std::set<std::string> mains_;
    // Every alternative in any language, folded, except those equal to their own phrase's text.
    std::set<std::string> answers_;
};

// Whether the phrase waits for the levels past kConfirmedUntilLevel: a language with a second
// source confirms none of its alternatives.
using AwaitsConfirmation = std::function<bool(const CoursePhrase&)>;

// ordered holds the fully translated phrases first; from partialFrom on the partly translated.
std::vector<CourseLevel> AssembleLevels(const std::vector<CoursePhrase>& ordered, size_t partialFrom, int levelCount,
    bool lateNumbers, const AwaitsConfirmation& awaitsConfirmation)
{
    std::vector<CourseLevel> levels;
    std::deque<CoursePhrase> waiting; // did not fit their level: first in line for the next
    std::deque<CoursePhrase> unconfirmed; // first in line once the checked levels are done
    size_t next = 0;
    // Past the first levels a number word alone is a counting lesson out of place.
    auto outOfPlace = [&](const CoursePhrase& phrase) {
        return lateNumbers && phrase.band > 0 && static_cast<int>(levels.size()) >= kNumberWordsUntilLevel
            && IsNumberWord(phrase.text);
    };
    auto takeFrom = [&](std::deque<CoursePhrase>& queue, LevelFill& fill, size_t most) {
        const size_t limit = std::min<size_t>(kPhrasesPerLevel, fill.phrases.size() + most);
        for (auto it = queue.begin(); it != queue.end() && fill.phrases.size() < limit;) {
            if (outOfPlace(*it)) {
                it = queue.erase(it);
            } else if (fill.Fits(*it)) {
                fill.Add(*it);
                it = queue.erase(it);
            } else {
                ++it;
            }
        }
    };
    while (static_cast<int>(levels.size()) < levelCount) {
        const bool checked = static_cast<int>(levels.size()) < kConfirmedUntilLevel;
        LevelFill fill;
        fill.placement = IsPlacementLevel(static_cast<int>(levels.size()), levelCount);
        fill.mixClasses = !checked;
        // The phrases that waited are spread over the levels left, most used first, fewer than
        // half a level at a time, so each level is still mostly words of its own frequency.
        if (!checked && !unconfirmed.empty()) {
            const size_t left = static_cast<size_t>(levelCount) - levels.size();
            takeFrom(unconfirmed, fill, std::min<size_t>(kPhrasesPerLevel / 2 - 1, (unconfirmed.size() + left - 1) / left));
        }
        takeFrom(waiting, fill, kPhrasesPerLevel);
        while (fill.phrases.size() < kPhrasesPerLevel && next < ordered.size()) {
            // Every fully translated phrase that waited goes before a partly translated one.
            if (!checked && next >= partialFrom) {
                takeFrom(unconfirmed, fill, kPhrasesPerLevel);
                if (fill.phrases.size() == kPhrasesPerLevel)
                    break;
            }
            const CoursePhrase& phrase = ordered[next++];
            if (outOfPlace(phrase))
                continue;
            if (checked && awaitsConfirmation(phrase))
                unconfirmed.push_back(phrase);
            else if (fill.Fits(phrase))
                fill.Add(phrase);
            else
                waiting.push_back(phrase);
        }
        // Sources too thin to fill a checked level with confirmed phrases: the others fill it.
        if (checked || next == ordered.size())
            takeFrom(unconfirmed, fill, kPhrasesPerLevel);
        // Sources with too few words of the other classes: the level takes what there is.
        if (fill.phrases.size() < kPhrasesPerLevel && fill.mixClasses) {
            fill.mixClasses = false;
            takeFrom(waiting, fill, kPhrasesPerLevel);
            if (next == ordered.size())
                takeFrom(unconfirmed, fill, kPhrasesPerLevel);
        }
        if (fill.phrases.size() < kPhrasesPerLevel)
            break;
        levels.push_back({static_cast<int>(levels.size()), std::move(fill.phrases)});
    }
    return levels;
}

} // namespace

// The reverse dictionaries give no word class, and read "borbulhar" (to bubble) as "bubble":
// the shape tells.
bool LooksLikeInfinitive(const std::string& code, std::string word)
{
    word = FoldCase(TrimBlanks(word));
    if (word.empty() || word.find(' ') != std::string::npos) {
        if (code != "fr" || !StartsWith(word, "se ") || word.find(' ', 3) != std::string::npos)
            return false;
        word = word.substr(3);
    }
    if (code == "fr" && StartsWith(word, "s'"))
        word = word.substr(2);
    if (code == "es" && EndsWith(word, "se") && word.size() > 5)
        word.resize(word.size() - 2);
    if (code == "pt" && EndsWith(word, "-se"))
        word.resize(word.size() - 3);
    if (word.size() < 4)
        return false;
    if (code == "fr")
        return EndsWith(word, "er") || EndsWith(word, "ir") || EndsWith(word, "re");
    return EndsWith(word, "ar") || EndsWith(word, "er") || EndsWith(word, "ir")
        || (code == "pt" && EndsWith(word, "\xC3\xB4r")); // pôr
}

bool IsPlacementLevel(int level, int levelCount)
{
    const int step = levelCount / kPlacementTestLevels;
    for (int j = 0; j < kPlacementTestLevels; ++j) {
        if (level == levelCount - 1 - j * step)
            return true;
    }
    return false;
}

// Band 1 holds the most used words, and each further band is a factor kBandRatio rarer. With a top
// count of 1000, a count of 1000 gives ratio 1 and band 1, while 500 gives log 2 / log 1.35, about
// 2.3, and band 3. For counts up to topCount the result is at least 1, which leaves 0 to the core
// words.
int FrequencyBand(int count, int topCount)
{
    // Raising both to at least 1 avoids a division by zero and the logarithm of zero.
    double ratio = static_cast<double>(std::max(topCount, 1)) / std::max(count, 1);
    return 1 + static_cast<int>(std::floor(std::log(ratio) / std::log(kBandRatio)));
}

bool IsCoreWord(const std::string& word)
{
    // An exact comparison, upper and lower case included: the list is in lower case except for
    // "I".
    return std::find(std::begin(kCommonWords), std::end(kCommonWords), word) != std::end(kCommonWords);
}

const std::vector<CoursePhrase>& WrittenPhrases()
{
    // Built on the first call and kept, so callers may hold on to the reference.
    static const std::vector<CoursePhrase> phrases = MakeWrittenPhrases();
    return phrases;
}

bool UsableHeadword(const std::string& headword)
{
    // The limit is in bytes, which equals letters here because the loop below refuses everything
    // outside plain ASCII.
    if (headword.empty() || headword.size() > 24)
        return false;
    // Only blanks separate words, so "mother-in-law" counts as one and "look up to" as three.
    int words = 1;
    for (char c : headword) {
        if (c == ' ') {
            ++words;
        } else if (!(c >= 'a' && c <= 'z') && c != '\'' && c != '-') {
            return false;
        }
    }
    auto isLetter = [](char c) { return c >= 'a' && c <= 'z'; };
    // Apostrophes, hyphens and blanks are allowed inside but not at either end, so "-ness" and
    // "'tis" are refused.
    if (!isLetter(headword.front()) || !isLetter(headword.back()))
        return false;
    if (headword.find("  ") != std::string::npos)
        return false;
    // Lone letters other than the article are spelling lessons, not phrases.
    if (headword.size() == 1 && headword != "a")
        return false;
    return words <= 3;
}

BlockList ParseBlockList(const std::string& text)
{
    BlockList blocked;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        line = FoldCase(TrimBlanks(line));
        if (line.empty())
            continue;
        if (!StartsWith(line, "rule ")) {
            blocked.words.insert(line);
            continue;
        }
        const std::string rule = TrimBlanks(line.substr(5));
        if (rule == "hyphenated")
            blocked.hyphenated = true;
        else if (rule == "participles")
            blocked.participles = true;
        else if (rule == "late-numbers")
            blocked.lateNumbers = true;
        else
            blocked.unknownRules.push_back(rule);
    }
    return blocked;
}

bool IsNumberWord(const std::string& word)
{
    static const std::set<std::string> numbers = [] {
        std::set<std::string> all;
        const char* const units[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
        const char* const unitOrdinals[]
            = {"first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth"};
        const char* const tens[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
        for (const char* w : {"ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                 "eighteen", "nineteen", "hundred", "thousand", "million", "billion", "trillion", "tenth",
                 "eleventh", "twelfth", "thirteenth", "fourteenth", "fifteenth", "sixteenth", "seventeenth",
                 "eighteenth", "nineteenth", "hundredth", "thousandth", "millionth", "billionth"})
            all.insert(w);
        for (int u = 0; u < 9; ++u) {
            all.insert(units[u]);
            all.insert(unitOrdinals[u]);
        }
        for (const char* ten : tens) {
            std::string t = ten;
            all.insert(t);
            all.insert(t.substr(0, t.size() - 1) + "ieth"); // twentieth
            for (int u = 0; u < 9; ++u) {
                all.insert(t + "-" + units[u]);
                all.insert(t + "-" + unitOrdinals[u]);
            }
        }
        return all;
    }();
    return numbers.count(word) != 0;
}

bool BlockedByRule(const BlockList& blocked, const std::string& word,
    const std::unordered_map<std::string, WordFrequency>& frequencies)
{
    if (blocked.hyphenated && word.find('-') != std::string::npos)
        return true;
    if (!blocked.participles || word.find(' ') != std::string::npos)
        return false;
    auto found = frequencies.find(word);
    if (found == frequencies.end() || found->second.wordClass != 'a' || found->second.count > kRareParticipleUses)
        return false;
    // The verbs the form may come from: "reformed" reform, "practised" practise, "preferred"
    // prefer, "married" marry, "prevailing" prevail, "driving" drive, "splitting" split.
    std::vector<std::string> stems;
    auto undoubled = [](const std::string& stem) {
        const size_t n = stem.size();
        return n >= 3 && stem[n - 1] == stem[n - 2] ? stem.substr(0, n - 1) : std::string();
    };
    for (const char* ending : {"ed", "ing"}) {
        if (!EndsWith(word, ending) || word.size() < std::strlen(ending) + 3)
            continue;
        const std::string stem = word.substr(0, word.size() - std::strlen(ending));
        stems.insert(stems.end(), {stem, stem + "e", undoubled(stem)});
    }
    if (EndsWith(word, "ied") && word.size() > 5)
        stems.push_back(word.substr(0, word.size() - 3) + "y");
    return std::any_of(stems.begin(), stems.end(), [&](const std::string& stem) {
        auto verb = frequencies.find(stem);
        return !stem.empty() && verb != frequencies.end() && verb->second.wordClass == 'v';
    });
}

// The results are guesses by pattern and need not be real words; they serve only to be looked up
// among texts already taken, where a made-up one normally finds nothing. The same variant can
// appear twice, as "color" does for "colour", once from the ending and once from the inside.
std::vector<std::string> SpellingVariants(const std::string& word)
{
    std::vector<std::string> variants;
    auto swapTail = [&](const char* from, const char* to) {
        // At least two letters must remain before the ending. That keeps "four" from producing
        // "for", while "colour" still gives "color".
        if (EndsWith(word, from) && word.size() > std::strlen(from) + 1)
            variants.push_back(word.substr(0, word.size() - std::strlen(from)) + to);
    };
    auto swapInside = [&](const char* from, const char* to) {
        // Only the first occurrence is replaced, and only with at least two letters before it. For
        // "travelled", "lled" at position 5 gives "trave" + "led", that is "traveled".
        size_t at = word.find(from);
        if (at != std::string::npos && at > 1)
            variants.push_back(word.substr(0, at) + to + word.substr(at + std::strlen(from)));
    };
    // colour/color, centre/center, realise/realize, analyse/analyze, catalogue/catalog,
    // defence/defense, travelled/traveled, grey/gray.
    for (const auto& [a, b] : {std::pair {"our", "or"}, {"re", "er"}, {"ise", "ize"}, {"yse", "yze"},
             {"ogue", "og"}, {"ence", "ense"}, {"ey", "ay"}, {"mme", "m"}}) {
        // Both directions, since either spelling may have been accepted first.
        swapTail(a, b);
        swapTail(b, a);
    }
    for (const auto& [a, b] : {std::pair {"our", "or"}, {"ise", "ize"}, {"isa", "iza"}, {"lled", "led"},
             {"lling", "ling"}, {"ller", "ler"}, {"ae", "e"}, {"oe", "e"}}) {
        swapInside(a, b);
        swapInside(b, a);
    }
    variants.erase(std::remove(variants.begin(), variants.end(), word), variants.end());
    return variants;
}

// Works on UTF-8 bytes without a locale and covers ASCII, the Latin-1 capitals and the Russian
// alphabet; all other characters pass unchanged. Each letter keeps its length in bytes, so the
// result is as long as the input. Comparisons of texts and answers rely on it being the same
// everywhere.
std::string FoldCase(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c + 32);
            continue;
        }
        // The two-byte letters need a second byte; a lone lead byte at the end is copied as it is.
        if (i + 1 < text.size()) {
            unsigned char d = static_cast<unsigned char>(text[i + 1]);
            // Latin-1 capitals À..Þ (not ×), Cyrillic А..Я and Ё.
            if (c == 0xC3 && d >= 0x80 && d <= 0x9E && d != 0x97) {
                out += static_cast<char>(c);
                // In this block the small letter lies 0x20 above its capital: É is C3 89 and é is
                // C3 A9.
                out += static_cast<char>(d + 0x20);
                ++i;
                continue;
            }
            // The Russian capitals need two cases because their small letters fall under two lead
            // bytes. А..П stay under D0: П, D0 9F, becomes D0 BF.
            if (c == 0xD0 && d >= 0x90 && d <= 0x9F) {
                out += static_cast<char>(0xD0);
                out += static_cast<char>(d + 0x20);
                ++i;
                continue;
            }
            // Р..Я move on to lead byte D1, so the second byte goes down instead: Я, D0 AF,
            // becomes D1 8F.
            if (c == 0xD0 && d >= 0xA0 && d <= 0xAF) {
                out += static_cast<char>(0xD1);
                out += static_cast<char>(d - 0x20);
                ++i;
                continue;
            }
            // Ё lies outside the alphabetical run and has its own pair, D1 91.
            if (c == 0xD0 && d == 0x81) {
                out += static_cast<char>(0xD1);
                out += static_cast<char>(0x91);
                ++i;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

std::string Plain(const std::string& text)
{
    return FoldCase(platform::text::WithoutMarks(text));
}

std::string MainTranslation(const std::string& translation)
{
    // Without a '|' find gives npos, and substr then returns the whole string.
    return translation.substr(0, translation.find('|'));
}

std::vector<CourseLevel> BuildCourseContent(const CourseSources& sources, int levelCount)
{
    std::set<std::string> taken;
    std::vector<CoursePhrase> ordered;
    for (const CoursePhrase& phrase : WrittenPhrases()) {
        if (taken.insert(FoldCase(phrase.text)).second)
            ordered.push_back(phrase);
    }
    std::vector<Candidate> candidates = RankedCandidates(sources, taken);
    TranslateCandidates(sources, candidates);

    const size_t needed = static_cast<size_t>(std::max(levelCount, 0)) * kPhrasesPerLevel;
    // Phrases whose main translation only a word the translator does not know gives are taken,
    // in their place by frequency, only as far as the others cannot fill the course; partly
    // translated ones only after all of them.
    enum class Kind { Confirmed, Doubtful, Partial };
    std::vector<std::pair<CoursePhrase, Kind>> translated;
    std::set<std::string> awaiting; // phrases whose main translation a second source refutes
    size_t confirmed = 0;
    for (Candidate& candidate : candidates) {
        CoursePhrase phrase;
        phrase.text = candidate.text;
        phrase.translations = std::move(candidate.translations);
        phrase.band = candidate.band;
        phrase.wordClass = candidate.frequency.wordClass;
        // The everyday words have their translations written by hand: the learner's first words
        // are exact, whatever order the dictionaries give their senses in.
        if (auto core = CoreTranslations().find(phrase.text);
            phrase.band == 0 && core != CoreTranslations().end()) {
            phrase.translations = core->second;
            phrase.handWritten = true;
            for (const auto& [code, translation] : phrase.translations)
                phrase.confirmed.insert(code);
            ++confirmed;
            translated.emplace_back(std::move(phrase), Kind::Confirmed);
            continue;
        }
        DropStandIns(sources, phrase);
        AvoidSelfAnswer(sources, phrase);
        // A main translation no second source confirms, with no alternative one confirms: the
        // phrase waits for the later levels. Not the core words, which every learner needs
        // first; the small second sources also miss common words or give another synonym
        // ("casa" is "house" there, not "home").
        if (PreferConfirmed(sources, candidate, phrase) && phrase.band > 0)
            awaiting.insert(phrase.text);
        // After the sense check, which may put a reverse dictionary's headword first: it is the
        // same word as its twin, so what confirmed one confirms the other.
        DropUnpunctuatedTwins(phrase);
        if (phrase.translations.empty())
            continue;
        Kind kind = !FullyTranslated(phrase) ? Kind::Partial : candidate.doubtful ? Kind::Doubtful : Kind::Confirmed;
        confirmed += kind == Kind::Confirmed ? 1 : 0;
        translated.emplace_back(std::move(phrase), kind);
    }
    // A level's worth more than needed: phrases kept apart within a level may be left over.
    const size_t wanted = needed + kPhrasesPerLevel;
    size_t doubtfulRoom = wanted > ordered.size() + confirmed ? wanted - ordered.size() - confirmed : 0;
    std::vector<CoursePhrase> partial;
    for (auto& [phrase, kind] : translated) {
        if (kind == Kind::Confirmed) {
            ordered.push_back(std::move(phrase));
        } else if (kind == Kind::Doubtful && doubtfulRoom > 0) {
            --doubtfulRoom;
            ordered.push_back(std::move(phrase));
        } else if (kind == Kind::Partial && partial.size() < needed) {
            partial.push_back(std::move(phrase));
        }
    }
    const size_t partialFrom = ordered.size();
    ordered.insert(ordered.end(), std::make_move_iterator(partial.begin()), std::make_move_iterator(partial.end()));
    AwaitsConfirmation awaits = [&awaiting](const CoursePhrase& phrase) { return awaiting.count(phrase.text) != 0; };
    return AssembleLevels(ordered, partialFrom, levelCount, sources.blocked.lateNumbers, awaits);
}

} // namespace wordvane::course
