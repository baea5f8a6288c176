/*
 * Holds fixed tables of sample content, mostly in Persian, with no functions and nothing that
 * changes at run time. Name pairs an original title or personal name with its Persian form and
 * fills three of the tables, Genre pairs a slug with a Persian label, and the rest are plain
 * strings. The tables don't refer to each other, so the code that reads them has to make any
 * pairing, such as a tagline with a film.
 */
#pragma once

#include <array>

namespace devapi::seed_data {

// An aggregate with no constructor, so only the order of the two strings tells them apart, and
// swapping them still compiles. Leaving out the second also compiles but makes persian a null
// pointer, which must not be turned into a std::string.
struct Name {
    const char* original;
    const char* persian;
};

struct Genre {
    // Compare slugs by content, through std::string or std::string_view: == on two const char
    // pointers compares addresses.
    const char* slug;
    const char* name;
};

// inline gives all source files that include the header one shared array, where constexpr alone
// would give each its own copy. Element type and length are deduced from the entries, so each must
// be spelled Genre{...}; a bare braced pair would not compile.
inline constexpr std::array genres{
    Genre{"drama", "درام"},
    Genre{"crime", "جنایی"},
    Genre{"comedy", "کمدی"},
    Genre{"action", "اکشن"},
    Genre{"thriller", "هیجان‌انگیز"},
    Genre{"romance", "عاشقانه"},
    Genre{"sci-fi", "علمی تخیلی"},
    Genre{"animation", "انیمیشن"},
    Genre{"family", "خانوادگی"},
    Genre{"history", "تاریخی"},
    Genre{"war", "جنگی"},
    Genre{"documentary", "مستند"},
    Genre{"horror", "ترسناک"},
    Genre{"adventure", "ماجراجویی"},
    Genre{"fantasy", "فانتزی"},
    Genre{"mystery", "معمایی"},
};

inline constexpr std::array countries{"ایران", "آمریکا",   "فرانسه", "کره جنوبی", "ژاپن",
                                      "آلمان", "انگلستان", "ترکیه",  "هند",       "ایتالیا"};

// Two scales share this list: indexes 0 to 3 are film ratings, 4 and 5 television ratings. A pick
// by index that ignores the kind of title can land on either.
inline constexpr std::array age_ratings{"G", "PG", "PG-13", "R", "TV-14", "TV-MA"};

// Order and length both matter to code that picks by index. An entry inserted in the middle shifts
// the later titles, and even an appended one changes a pick taken modulo size(): 50 % 44 is 6, but
// 50 % 45 is 5.
inline constexpr std::array films{
    Name{"The Silent River", "رود خاموش"},
    Name{"Last Train to Tabriz", "آخرین قطار تبریز"},
    Name{"Glass Garden", "باغ شیشه‌ای"},
    Name{"The Ninth Winter", "زمستان نهم"},
    Name{"Salt and Ember", "نمک و اخگر"},
    Name{"A House Without Doors", "خانه‌ای بی‌در"},
    Name{"The Lantern Keeper", "نگهبان فانوس"},
    Name{"Northern Lights Hotel", "هتل شفق"},
    Name{"Paper Kites", "بادبادک‌های کاغذی"},
    Name{"The Quiet Heist", "سرقت بی‌صدا"},
    Name{"Midnight Caravan", "کاروان نیمه‌شب"},
    Name{"Iron Orchard", "باغ آهنی"},
    Name{"The Cartographer", "نقشه‌کش"},
    Name{"Echoes of Alamut", "پژواک الموت"},
    Name{"Second Sunrise", "طلوع دوم"},
    Name{"The Last Tailor", "آخرین خیاط"},
    Name{"Blue Desert", "کویر آبی"},
    Name{"Harbor of Shadows", "بندر سایه‌ها"},
    Name{"A Letter to Shiraz", "نامه‌ای به شیراز"},
    Name{"Falling Minarets", "مناره‌های فروریخته"},
    Name{"Clockwork Sparrow", "گنجشک کوکی"},
    Name{"The Orbit Between", "مدار میانی"},
    Name{"Copper Moon", "ماه مسی"},
    Name{"The Fifth Witness", "شاهد پنجم"},
    Name{"Winter Pomegranates", "انارهای زمستانی"},
    Name{"Cold Signal", "سیگنال سرد"},
    Name{"Seven Bridges", "هفت پل"},
    Name{"The Stone Choir", "گروه کر سنگی"},
    Name{"Lost in Kashan", "گمشده در کاشان"},
    Name{"Dust Runners", "دوندگان غبار"},
    Name{"The Tea Merchant", "بازرگان چای"},
    Name{"Ghost Frequency", "فرکانس شبح"},
    Name{"Rooftop Summer", "تابستان پشت‌بام"},
    Name{"The Long Shadow", "سایه بلند"},
    Name{"Saffron Skies", "آسمان زعفرانی"},
    Name{"Under the Plane Trees", "زیر چنارها"},
    Name{"The Glass Archer", "کماندار شیشه‌ای"},
    Name{"Red Mountain Road", "جاده کوه سرخ"},
    Name{"Little Astronomer", "ستاره‌شناس کوچک"},
    Name{"The Forgotten Reel", "حلقه فراموش‌شده"},
    Name{"Borderline", "مرز باریک"},
    Name{"Nightingale Street", "کوچه بلبل"},
    Name{"The Ice Palace", "قصر یخی"},
    Name{"Harvest of Stars", "خرمن ستاره‌ها"},
};

inline constexpr std::array series{
    Name{"The Bazaar", "بازار"},
    Name{"Caspian Nights", "شب‌های خزر"},
    Name{"Station Eleven Road", "جاده ایستگاه یازده"},
    Name{"The Inheritance", "میراث"},
    Name{"Crossing Zagros", "گذر از زاگرس"},
    Name{"Family Table", "سفره خانواده"},
    Name{"Signal Hill", "تپه سیگنال"},
    Name{"The Courier", "پیک"},
    Name{"Tehran Blue", "تهران آبی"},
    Name{"Deep Orbit", "مدار ژرف"},
    Name{"The Clinic", "درمانگاه"},
    Name{"Old Quarter", "محله قدیمی"},
    Name{"Mirage", "سراب"},
    Name{"The Detectives of Yazd", "کارآگاهان یزد"},
    Name{"Windcatchers", "بادگیرها"},
    Name{"Night Shift", "شیفت شب"},
    Name{"Little Giants", "غول‌های کوچک"},
    Name{"The Archive", "بایگانی"},
    Name{"Silk Route", "جاده ابریشم"},
    Name{"Homecoming", "بازگشت به خانه"},
};

inline constexpr std::array people{
    Name{"Navid Farzan", "نوید فرزان"},
    Name{"Leila Ahmadi", "لیلا احمدی"},
    Name{"Arash Kamali", "آرش کمالی"},
    Name{"Mina Rostami", "مینا رستمی"},
    Name{"Kaveh Sadeghi", "کاوه صادقی"},
    Name{"Shirin Mohebbi", "شیرین محبی"},
    Name{"Daniel Brooks", "دنیل بروکس"},
    Name{"Claire Moreau", "کلر مورو"},
    Name{"Hana Kim", "هانا کیم"},
    Name{"Kenji Mori", "کنجی موری"},
    Name{"Elena Ricci", "النا ریچی"},
    Name{"Jonas Weber", "یوناس وبر"},
    Name{"Parisa Nouri", "پریسا نوری"},
    Name{"Reza Tavakoli", "رضا توکلی"},
    Name{"Sara Jafari", "سارا جعفری"},
    Name{"Omid Hosseini", "امید حسینی"},
    Name{"Emma Clarke", "اما کلارک"},
    Name{"Mehmet Aydin", "مهمت آیدین"},
    Name{"Priya Sharma", "پریا شارما"},
    Name{"Lucas Martin", "لوکاس مارتن"},
    Name{"Nazanin Ebrahimi", "نازنین ابراهیمی"},
    Name{"Bahram Ghasemi", "بهرام قاسمی"},
    Name{"Yuki Tanaka", "یوکی تاناکا"},
    Name{"Marco Bianchi", "مارکو بیانکی"},
};

inline constexpr std::array characters{"سارا",    "کیان",       "مادر",    "کارآگاه",
                                       "ناخدا",   "دکتر رها",   "فرمانده", "بهار",
                                       "پدربزرگ", "آقای مرادی", "نگهبان",  "مهندس"};

// The comma after each line matters: adjacent string literals are joined, so losing one would
// merge two taglines and shrink the array from six to five without an error. The overviews below
// use the same joining to spread one text over two lines.
inline constexpr std::array taglines{
    "هر رازی بهایی دارد.",
    "بعضی راه‌ها بازگشت ندارند.",
    "شب طولانی‌تر از همیشه است.",
    "خانه جایی است که دل آنجاست.",
    "حقیقت زیر خاکستر است.",
    "هیچ‌چیز آن‌طور که به نظر می‌رسد نیست.",
};

// The formatter counts bytes, and Persian letters take two each: it would split these lines again
// on every run.
// clang-format off
inline constexpr std::array overviews{
    "داستان خانواده‌ای که پس از سال‌ها دوری، برای یافتن حقیقتی پنهان دوباره کنار هم جمع "
    "می‌شوند.",
    "یک کارآگاه خسته در آخرین پرونده‌اش با معمایی روبه‌رو می‌شود که گذشته خودش را زیر سؤال "
    "می‌برد.",
    "سفری پرماجرا از کوه‌های شمالی تا کویر مرکزی، در جست‌وجوی نقشه‌ای "
    "گمشده.",
    "دو دوست قدیمی پس از یک اتفاق ساده، ناچار می‌شوند میان وفاداری و وجدان یکی را "
    "برگزینند.",
    "در شهری کوچک، رادیویی قدیمی صداهایی پخش می‌کند که هیچ‌کس توضیحی برایشان "
    "ندارد.",
    "روایتی گرم و خنده‌دار از تابستانی که همه‌چیز را برای یک محله تغییر "
    "داد.",
};
// clang-format on

} // namespace devapi::seed_data
