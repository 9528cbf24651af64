/*
 * Holds a built-in dictionary of common English words with their translations into four languages
 * and serves it as a map from the English word to its translations by language code. The words are
 * kept as one block of text, one row per word, so that a row can be read and edited as a line. The
 * first call of CoreTranslations has ParseTable cut that text into rows and fields; later calls
 * return the same finished map. Nothing changes the map after that, so callers share it by const
 * reference and need no set-up call.
 */
#include "core_translations.h"

#include "source_text.h"

namespace wordvane::course {
namespace {

// English, then Russian, Spanish, French and Portuguese, tab-separated; alternatives joined with
// "|", main one first. A word taught alone takes its everyday sense: "work" the noun, "end" the
// verb beside "begin", "little" the amount beside "small", "warm" the weather.
const char kTable[] = R"(man	мужчина|человек	hombre	homme	homem
woman	женщина	mujer	femme	mulher
child	ребёнок|дитя	niño|niña	enfant	criança
boy	мальчик	chico|muchacho|niño	garçon	menino|rapaz
girl	девочка|девушка	chica|niña|muchacha	fille|jeune fille	menina|garota|moça
friend	друг|подруга	amigo|amiga	ami|amie	amigo|amiga
family	семья	familia	famille	família
mother	мать|мама	madre|mamá	mère|maman	mãe
father	отец|папа	padre|papá	père|papa	pai
brother	брат	hermano	frère	irmão
sister	сестра	hermana	sœur	irmã
son	сын	hijo	fils	filho
daughter	дочь	hija	fille	filha
name	имя	nombre	nom	nome
day	день	día	jour|journée	dia
night	ночь	noche	nuit	noite
morning	утро	mañana	matin|matinée	manhã
evening	вечер	tarde|noche	soir|soirée	fim de tarde|noite
week	неделя	semana	semaine	semana
month	месяц	mes	mois	mês
year	год	año	année|an	ano
time	время	tiempo|hora	temps|heure	tempo|hora
hour	час	hora	heure	hora
minute	минута	minuto	minute	minuto
house	дом	casa	maison	casa
home	дом|дома	hogar|casa	maison|chez soi|foyer	lar|casa
room	комната	habitación|cuarto	chambre|pièce|salle	quarto|sala
door	дверь	puerta	porte	porta
window	окно	ventana	fenêtre	janela
table	стол	mesa	table	mesa
chair	стул	silla	chaise	cadeira
bed	кровать|постель	cama	lit	cama
water	вода	agua	eau	água
bread	хлеб	pan	pain	pão
milk	молоко	leche	lait	leite
coffee	кофе	café	café	café
tea	чай	té	thé	chá
wine	вино	vino	vin	vinho
beer	пиво	cerveza	bière	cerveja
food	еда|пища	comida|alimento	nourriture|aliment	comida|alimento
apple	яблоко	manzana	pomme	maçã
egg	яйцо	huevo	œuf	ovo
meat	мясо	carne	viande	carne
fish	рыба	pescado|pez	poisson	peixe
cheese	сыр	queso	fromage	queijo
sugar	сахар	azúcar	sucre	açúcar
salt	соль	sal	sel	sal
soup	суп	sopa	soupe|potage	sopa
rice	рис	arroz	riz	arroz
fruit	фрукт|плод	fruta	fruit	fruta
city	город	ciudad	ville|cité	cidade
town	городок|город	pueblo|ciudad	petite ville|ville	vila|cidade
street	улица	calle	rue	rua
road	дорога	carretera|camino	route|chemin	estrada|caminho
car	машина|автомобиль	coche|carro	voiture|auto	carro|automóvel
bus	автобус	autobús	autobus	ônibus|autocarro
train	поезд	tren	train	trem|comboio
ticket	билет	billete|boleto	billet|ticket	bilhete|passagem
station	вокзал|станция	estación	gare|station	estação
airport	аэропорт	aeropuerto	aéroport	aeroporto
shop	магазин	tienda	magasin|boutique	loja
money	деньги	dinero	argent	dinheiro
price	цена	precio	prix	preço
market	рынок	mercado	marché	mercado|feira
school	школа	escuela	école	escola
book	книга	libro	livre	livro
pen	ручка	bolígrafo|pluma	stylo	caneta
paper	бумага	papel	papier	papel
letter	письмо|буква	carta|letra	lettre	carta|letra
word	слово	palabra	mot	palavra
work	работа	trabajo	travail	trabalho
job	работа|должность	empleo|trabajo	emploi|travail	emprego|trabalho
office	офис|контора	oficina	bureau	escritório
doctor	врач|доктор	médico	médecin|docteur	médico
teacher	учитель|преподаватель	profesor|maestro	professeur|enseignant	professor
student	студент|студентка	estudiante	étudiant|étudiante	estudante|aluno
hospital	больница	hospital	hôpital	hospital
bank	банк	banco	banque	banco
hotel	гостиница|отель	hotel	hôtel	hotel
restaurant	ресторан	restaurante	restaurant	restaurante
church	церковь	iglesia	église	igreja
park	парк	parque	parc	parque
garden	сад	jardín	jardin	jardim
tree	дерево	árbol	arbre	árvore
flower	цветок	flor	fleur	flor
dog	собака	perro	chien	cão|cachorro
cat	кошка|кот	gato	chat	gato
horse	лошадь|конь	caballo	cheval	cavalo
bird	птица	pájaro|ave	oiseau	pássaro|ave
cow	корова	vaca	vache	vaca
sun	солнце	sol	soleil	sol
moon	луна	luna	lune	lua
star	звезда	estrella	étoile	estrela
sky	небо	cielo	ciel	céu
rain	дождь	lluvia	pluie	chuva
snow	снег	nieve	neige	neve
wind	ветер	viento	vent	vento
sea	море	mar	mer	mar
river	река	río	rivière|fleuve	rio
mountain	гора	montaña	montagne	montanha
head	голова	cabeza	tête	cabeça
hand	рука|кисть	mano	main	mão
eye	глаз	ojo	œil	olho
ear	ухо	oreja|oído	oreille	orelha|ouvido
nose	нос	nariz	nez	nariz
mouth	рот	boca	bouche	boca
foot	ступня|нога	pie	pied	pé
leg	нога	pierna	jambe	perna
arm	рука	brazo	bras	braço
heart	сердце	corazón	cœur	coração
hair	волосы	pelo|cabello	cheveux	cabelo
face	лицо	cara|rostro	visage	rosto|cara
red	красный	rojo	rouge	vermelho
blue	синий|голубой	azul	bleu	azul
green	зелёный	verde	vert	verde
yellow	жёлтый	amarillo	jaune	amarelo
white	белый	blanco	blanc	branco
black	чёрный	negro	noir	preto|negro
big	большой	grande	grand	grande
small	маленький	pequeño	petit	pequeno
good	хороший	bueno	bon	bom
bad	плохой	malo	mauvais	mau|ruim
new	новый	nuevo	nouveau	novo
old	старый	viejo	vieux	velho
young	молодой	joven	jeune	jovem
hot	горячий|жаркий	caliente	chaud	quente
cold	холодный	frío	froid	frio
warm	тёплый	cálido|templado	doux|tiède	morno|ameno
long	длинный	largo	long	longo|comprido
short	короткий	corto	court	curto
high	высокий	alto	haut|élevé	alto
low	низкий	bajo	bas	baixo
fast	быстрый	rápido	rapide	rápido
slow	медленный	lento	lent	lento
happy	счастливый	feliz|contento	heureux	feliz
sad	грустный|печальный	triste	triste	triste
easy	лёгкий|простой	fácil	facile	fácil
difficult	трудный|сложный	difícil	difficile	difícil
beautiful	красивый	hermoso|bonito	beau|belle	bonito|lindo
cheap	дешёвый	barato	bon marché	barato
expensive	дорогой	caro	cher|coûteux	caro
rich	богатый	rico	riche	rico
poor	бедный	pobre	pauvre	pobre
open	открывать	abrir	ouvrir	abrir
closed	закрытый	cerrado	fermé	fechado
left	левый|налево	izquierdo|izquierda	gauche	esquerdo|esquerda
right	правильный|правый	correcto|derecho	juste|droit	certo|direito
here	здесь|тут	aquí	ici	aqui
there	там	allí|ahí	là	ali|lá
now	сейчас|теперь	ahora	maintenant	agora
always	всегда	siempre	toujours	sempre
never	никогда	nunca	jamais	nunca
often	часто	a menudo|con frecuencia	souvent	frequentemente|muitas vezes
today	сегодня	hoy	aujourd'hui	hoje
soon	скоро	pronto	bientôt	em breve|logo
late	поздно	tarde	tard	tarde
early	рано	temprano	tôt	cedo
again	снова|опять	otra vez|de nuevo	encore|de nouveau	de novo|outra vez
very	очень	muy	très	muito
much	много	mucho	beaucoup	muito
many	многие|много	muchos	beaucoup de|nombreux	muitos
more	больше	más	plus	mais
little	мало|немного	poco	peu	pouco
all	все|всё|весь	todo|todos	tout|tous	todo|todos
every	каждый	cada	chaque	cada
one	один	uno	un	um
two	два	dos	deux	dois
three	три	tres	trois	três
four	четыре	cuatro	quatre	quatro
five	пять	cinco	cinq	cinco
six	шесть	seis	six	seis
seven	семь	siete	sept	sete
eight	восемь	ocho	huit	oito
nine	девять	nueve	neuf	nove
ten	десять	diez	dix	dez
hundred	сто	cien|ciento	cent	cem
thousand	тысяча	mil	mille	mil
first	первый	primero	premier	primeiro
last	последний	último	dernier	último
go	идти|ехать	ir	aller	ir
come	приходить	venir	venir	vir
eat	есть	comer	manger	comer
drink	пить	beber	boire	beber
sleep	спать	dormir	dormir	dormir
see	видеть	ver	voir	ver
look	смотреть	mirar	regarder	olhar
hear	слышать	oír	entendre	ouvir
listen	слушать	escuchar	écouter	escutar|ouvir
speak	говорить	hablar	parler	falar
say	сказать|говорить	decir	dire	dizer
talk	разговаривать|говорить	conversar|hablar	discuter|parler	conversar|falar
read	читать	leer	lire	ler
write	писать	escribir	écrire	escrever
learn	учить|учиться	aprender	apprendre	aprender
know	знать	saber|conocer	savoir|connaître	saber|conhecer
think	думать	pensar	penser	pensar
want	хотеть	querer	vouloir	querer
love	любить	amar|querer	aimer	amar
like	нравиться|любить	gustar	aimer bien|aimer	gostar
give	давать	dar	donner	dar
take	брать	tomar|coger	prendre	pegar|tomar
buy	покупать	comprar	acheter	comprar
sell	продавать	vender	vendre	vender
pay	платить	pagar	payer	pagar
help	помогать	ayudar	aider	ajudar
close	закрывать	cerrar	fermer	fechar
sit	сидеть	estar sentado|sentarse	être assis|s'asseoir	estar sentado|sentar-se
stand	стоять	estar de pie	être debout	estar de pé
walk	ходить|гулять	caminar|andar	marcher	andar|caminhar
run	бежать|бегать	correr	courir	correr
swim	плавать	nadar	nager	nadar
play	играть	jugar	jouer	jogar|brincar
sing	петь	cantar	chanter	cantar
dance	танцевать	bailar	danser	dançar
cook	готовить	cocinar	cuisiner	cozinhar
wash	мыть	lavar	laver	lavar
wait	ждать	esperar	attendre	esperar
live	жить	vivir	vivre|habiter	viver|morar
find	находить|найти	encontrar	trouver	encontrar|achar
ask	спрашивать	preguntar	demander	perguntar
answer	отвечать	responder|contestar	répondre	responder
begin	начинать	empezar|comenzar	commencer	começar
end	заканчивать|кончать	terminar|acabar	finir|terminer	terminar|acabar
stop	останавливаться|остановить	parar	arrêter|s'arrêter	parar
call	звонить|звать	llamar	appeler	chamar|ligar
bring	приносить	traer	apporter|amener	trazer
carry	нести|носить	llevar	porter	carregar|levar
wear	носить	llevar|usar	porter	usar|vestir
make	делать|изготавливать	hacer|fabricar	faire|fabriquer	fazer|fabricar
do	делать	hacer	faire	fazer
have	иметь	tener	avoir	ter
get	получать	conseguir|obtener	obtenir|recevoir	conseguir|obter
put	класть|положить	poner	mettre	pôr|colocar
use	использовать	usar|utilizar	utiliser	usar|utilizar
travel	путешествовать	viajar	voyager	viajar
and	и	y	et	e
or	или	o	ou	ou
but	но	pero	mais	mas
with	с	con	avec	com
without	без	sin	sans	sem
in	в	en	dans|en	em
on	на	sobre|en	sur	em|sobre
under	под	debajo de|bajo	sous	debaixo de|sob
near	рядом|близко	cerca	près	perto
far	далеко	lejos	loin	longe
before	до|перед	antes	avant	antes
after	после	después|después de	après	depois|depois de
why	почему	por qué	pourquoi	por que|por quê
what	что	qué	quoi|que	o que|que
who	кто	quién	qui	quem
where	где	dónde	où	onde
when	когда	cuándo	quand	quando
how	как	cómo	comment	como
which	который|какой	cuál	quel|lequel	qual
I	я	yo	je|moi	eu
you	ты|вы	tú|usted	tu|vous	você|tu
he	он	él	il	ele
she	она	ella	elle	ela
we	мы	nosotros|nosotras	nous	nós
they	они	ellos|ellas	ils|elles	eles|elas
this	это|этот	esto|este	ce|ceci	isto|este
that	то|тот	eso|ese	cela|ça	isso|aquilo
spring	весна	primavera	printemps	primavera
summer	лето	verano	été	verão
autumn	осень	otoño	automne	outono
winter	зима	invierno	hiver	inverno
monday	понедельник	lunes	lundi	segunda-feira
sunday	воскресенье	domingo	dimanche	domingo
weather	погода	tiempo	temps|météo	tempo
music	музыка	música	musique	música
film	фильм	película	film	filme
game	игра	juego	jeu	jogo
country	страна	país	pays	país
language	язык	idioma|lengua	langue	língua|idioma
question	вопрос	pregunta	question	pergunta
problem	проблема	problema	problème	problema
idea	идея	idea	idée	ideia
life	жизнь	vida	vie	vida
world	мир	mundo	monde	mundo
people	люди	gente	gens	pessoas|gente
shirt	рубашка	camisa	chemise	camisa
shoe	туфля|ботинок	zapato	chaussure	sapato
dress	платье	vestido	robe	vestido
coat	пальто	abrigo	manteau	casaco
hat	шляпа|шапка	sombrero	chapeau	chapéu
key	ключ	llave	clé	chave
phone	телефон	teléfono	téléphone	telefone
computer	компьютер	ordenador|computadora	ordinateur	computador
picture	картина|фотография	cuadro|foto	image|photo|tableau	quadro|foto
glass	стакан|стекло	vaso	verre	copo
cup	чашка	taza	tasse	xícara|chávena
plate	тарелка	plato	assiette	prato
knife	нож	cuchillo	couteau	faca
fork	вилка	tenedor	fourchette	garfo
spoon	ложка	cuchara	cuillère	colher
bottle	бутылка	botella	bouteille	garrafa
box	коробка|ящик	caja	boîte	caixa
bag	сумка|мешок	bolsa|bolso	sac	bolsa|saco
)";

// Turns the text into two levels of maps: the English word leads to a map whose keys are ru, es,
// fr and pt. For the row of "day", the entry under fr is the single string "jour|journée":
// alternatives are not separated here, so a reader who wants only the main one has to cut at the
// first bar. The English word is only the key and is not stored under a code of its own. A further
// language needs a new column in every row, together with a new field count and a new pair in the
// assignment below.
std::map<std::string, std::map<std::string, std::string>> ParseTable()
{
    // A std::map sorts its keys by their bytes, so going through the result does not follow the
    // order of the rows: "I" comes before every lower-case word although it stands near the end of
    // the text. Code that needs the teaching order cannot get it from here.
    std::map<std::string, std::map<std::string, std::string>> table;
    // The raw string keeps its line breaks as they are typed, which is what makes each row a line.
    // The first row begins directly after the opening parenthesis; the last one is followed by a
    // line break, and the empty text after it holds no tabs, so it can never become an entry.
    for (const std::string& line : SplitOn(kTable, '\n')) {
        // Only tabs separate the columns, so spaces inside a translation are kept, as in "fim de
        // tarde" or "estar de pie". This also means that a row typed with spaces in place of a tab
        // has too few fields. Cutting at single bytes is harmless to the accented and Cyrillic
        // letters, because in UTF-8 no byte of such a letter equals a tab or a line break.
        const std::vector<std::string> fields = SplitOn(line, '\t');
        // Exactly four tabs are required, which also keeps the indexes 1 to 4 within the row. A
        // row with a column missing or one too many is left out without a message, so after an
        // edit a word that cannot be found points to a miscounted tab. The assignment replaces the
        // whole inner map: if a word stood in two rows, the later row would win and nothing of the
        // earlier one would remain.
        if (fields.size() == 5)
            table[fields[0]] = {{"ru", fields[1]}, {"es", fields[2]}, {"fr", fields[3]}, {"pt", fields[4]}};
    }
    return table;
}

} // namespace

// The returned map is const, so look words up with find or at; operator[] does not compile on it.
// A word that has no row is simply absent, and at would throw for it. Keys match exactly,
// including case: "I" is stored as a capital, but the days are "monday" and "sunday", so "Monday"
// finds nothing. The reference stays valid until the program's static objects are destroyed, so
// callers may keep it and need not copy the map.
const std::map<std::string, std::map<std::string, std::string>>& CoreTranslations()
{
    // Being static, the map is built once, on the first call; the language makes other threads
    // that arrive meanwhile wait for it to finish. Afterwards it is only read, which several
    // threads may do without a lock. The text it is built from is a constant array that needs no
    // run-time set-up, so even a call made while other static objects are being initialised finds
    // it complete.
    static const std::map<std::string, std::map<std::string, std::string>> table = ParseTable();
    return table;
}

} // namespace wordvane::course
