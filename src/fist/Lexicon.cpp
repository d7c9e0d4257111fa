// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/Lexicon.h"

#include "fist/CharacterPrior.h"
#include "fist/Morse.h"

#include <sstream>
#include <unordered_set>

namespace fist {

namespace {

// The commonest words of written English.
constexpr const char* kEnglish =
    "THE OF AND TO IN IS IT YOU THAT HE WAS FOR ON ARE WITH AS HIS THEY BE AT ONE HAVE "
    "THIS FROM OR HAD BY NOT WORD BUT WHAT SOME WE CAN OUT OTHER WERE ALL THERE WHEN UP USE "
    "YOUR HOW SAID AN EACH SHE WHICH DO THEIR TIME IF WILL WAY ABOUT MANY THEN THEM WRITE "
    "WOULD LIKE SO THESE HER LONG MAKE THING SEE HIM TWO HAS LOOK MORE DAY COULD GO COME DID "
    "NUMBER SOUND NO MOST PEOPLE MY OVER KNOW WATER THAN CALL FIRST WHO MAY DOWN SIDE BEEN "
    "NOW FIND ANY NEW WORK PART TAKE GET PLACE MADE LIVE WHERE AFTER BACK LITTLE ONLY ROUND "
    "MAN YEAR CAME SHOW EVERY GOOD ME GIVE OUR UNDER NAME VERY THROUGH JUST FORM SENTENCE "
    "GREAT THINK SAY HELP LOW LINE TURN CAUSE MUCH MEAN BEFORE MOVE RIGHT BOY OLD TOO SAME "
    "TELL DOES SET THREE WANT AIR WELL ALSO PLAY SMALL END PUT HOME READ HAND PORT LARGE "
    "SPELL ADD EVEN LAND HERE MUST BIG HIGH SUCH FOLLOW ACT WHY ASK MEN CHANGE WENT LIGHT "
    "KIND OFF NEED HOUSE PICTURE TRY US AGAIN ANIMAL POINT MOTHER WORLD NEAR BUILD SELF "
    "EARTH FATHER HEAD STAND OWN PAGE SHOULD COUNTRY FOUND ANSWER SCHOOL GROW STUDY STILL "
    "LEARN PLANT COVER FOOD SUN FOUR BETWEEN STATE KEEP EYE NEVER LAST LET THOUGHT CITY TREE "
    "CROSS FARM HARD START MIGHT STORY SAW FAR SEA DRAW LEFT LATE RUN WHILE PRESS CLOSE "
    "NIGHT REAL LIFE FEW NORTH OPEN SEEM TOGETHER NEXT WHITE CHILDREN BEGIN GOT WALK EXAMPLE "
    "EASE PAPER GROUP ALWAYS MUSIC THOSE BOTH MARK OFTEN LETTER UNTIL MILE RIVER CAR FEET "
    "CARE SECOND BOOK CARRY TOOK SCIENCE EAT ROOM FRIEND BEGAN IDEA FISH MOUNTAIN STOP ONCE "
    "BASE HEAR HORSE CUT SURE WATCH COLOR FACE WOOD MAIN ENOUGH PLAIN GIRL USUAL YOUNG READY "
    "ABOVE EVER RED LIST THOUGH FEEL TALK BIRD SOON BODY DOG FAMILY DIRECT LEAVE SONG "
    "MEASURE DOOR BLACK SHORT CLASS WIND QUESTION HAPPEN COMPLETE SHIP AREA HALF ROCK ORDER "
    "FIRE SOUTH PROBLEM PIECE TOLD KNEW PASS SINCE TOP WHOLE KING SPACE HEARD BEST HOUR "
    "BETTER TRUE DURING HUNDRED FIVE REMEMBER STEP EARLY HOLD WEST GROUND INTEREST REACH "
    "FAST SING LISTEN SIX TABLE TRAVEL LESS MORNING TEN SIMPLE SEVERAL TOWARD WAR LAY "
    "AGAINST PATTERN SLOW CENTER LOVE PERSON MONEY SERVE APPEAR ROAD MAP RAIN RULE PULL COLD "
    "NOTICE VOICE UNIT POWER TOWN FINE CERTAIN FLY FALL LEAD CRY DARK MACHINE NOTE WAIT PLAN "
    "FIGURE STAR BOX FIELD REST CORRECT ABLE DONE DRIVE STOOD FRONT TEACH WEEK FINAL GAVE "
    "GREEN OH QUICK OCEAN WARM FREE MINUTE STRONG SPECIAL MIND BEHIND CLEAR TAIL FACT STREET "
    "NOTHING COURSE STAY WHEEL FULL FORCE BLUE DECIDE DEEP MOON ISLAND FOOT SYSTEM BUSY TEST "
    "RECORD BOAT COMMON GOLD POSSIBLE PLANE DRY WONDER LAUGH THOUSAND AGO RAN CHECK GAME "
    "SHAPE HOT MISS BROUGHT HEAT SNOW BRING YES FILL EAST LANGUAGE AMONG SEVEN EIGHT NINE "
    "ZERO TWENTY THIRTY FORTY FIFTY";

// The operator's shorthand: abbreviations, Q codes, procedure signs and the
// figures every contact has.
constexpr const char* kRadio =
    "CQ DE TU TNX TKS FB OM YL XYL UR RST QTH RIG ANT PWR WX HR ES GM GA GE GN HW CPY "
    "CUL BK PSE RPT AGN SRI OK FER ABT BURO QSL QSO HPE GL DX OP NR WKD WID WPM MHZ KHZ W "
    "DIPOLE VERT YAGI BEAM LOOP WIRE HI HVY CONDX INFO VY SIG FM 5NN 599 73 88 CONTEST RPRT "
    "SKED CFM MSG NIL RCVD SN TEMP WATTS QRL QRM QRN QRO QRP QRQ QRS QRT QRU QRV QRX QRZ QSB "
    "QSY QRG QSK QRK QTC QRA QSP QTR BTW ATNO HAM RADIO KEY STATION SIGNAL BAND CODE ANTENNA "
    "ZONE GRID LOCATOR SERIAL FREQ UTC BATT LOG CONDITIONS <AR> <SK> <BT> <KN> <SOS> <CT> "
    "<SN>";

// A word also ends a question, a clause or a sentence.
constexpr const char* kEndings[] = {"", "?", ",", "."};

} // namespace

Lexicon::Lexicon() : byMarks_(kMostMarks + 1) {
    std::unordered_set<std::string> seen;
    for (const char* list : {kEnglish, kRadio}) {
        std::istringstream words(list);
        std::string stem;
        while (words >> stem) {
            for (const char* ending : kEndings) {
                const std::string text = stem + ending;
                if (!seen.insert(text).second)
                    continue;
                Word word;
                int marks = 0;
                bool keyable = true;
                for (const std::string& symbol : KeyedSymbols(text)) {
                    const std::string_view pattern = PatternOf(symbol);
                    if (pattern.empty() || marks + static_cast<int>(pattern.size()) > kMostMarks) {
                        keyable = false;
                        break;
                    }
                    for (char element : pattern) {
                        if (element == '-')
                            word.dahBits |= std::uint64_t{1} << marks;
                        ++marks;
                    }
                    word.characters.push_back(symbol);
                    word.characterLengths.push_back(static_cast<int>(pattern.size()));
                    word.logPrior += CharacterLogPrior(symbol);
                }
                if (keyable && marks > 0)
                    byMarks_[static_cast<std::size_t>(marks)].push_back(std::move(word));
            }
        }
    }
}

const Lexicon& Lexicon::Instance() {
    static const Lexicon lexicon;
    return lexicon;
}

const std::vector<Lexicon::Word>& Lexicon::WithMarks(int marks) const {
    static const std::vector<Word> none;
    return marks >= 0 && marks <= kMostMarks ? byMarks_[static_cast<std::size_t>(marks)] : none;
}

} // namespace fist
