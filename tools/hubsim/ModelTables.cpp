#include "hubsim/ModelTables.h"

#include <QList>

#include <algorithm>

#include <optional>

namespace hubsim {

namespace {

struct tModelEntry {
    const char* Codes;      // blank-separated model codes sharing the entry
    const char* Caption;    // UTF-8
    const char* Units;      // UTF-8
    double Min;
    double Max;
    int MinPeriod;          // µs
    int MaxPeriod;          // µs
    int Period;             // µs
    eStream Stream;
    int Channels;
    bool Calibrated;
    // ";"-separated entries "KEY[:q[:s]]=value" (keys) and "!COMMAND[:n]=text" (commands).
    const char* Keys;
    // Measuring ranges the sensor describes ("low,high" pairs, blank-separated) and the active one.
    const char* Ranges = nullptr;
    int Range = 0;
    int Decimals = -1;      // digits after the point in the stream; -1 keeps the port's
    double WavePeriodS = 0; // one cycle of the waveform; 0 keeps the port's
    // A calibrated sensor whose user table covers another range than its base table
    // ("low,high"); choosing a table then sets the sensor's value range.
    const char* UserRange = nullptr;
    eBitCode BitCode = eBitCode::Pairs;
    const char* Wave = nullptr; // the sensor's own signal (a wave name); null keeps the port's
    // A detector's output: a pulse train of high levels this long (seconds), one per wave cycle;
    // 0 keeps the port's wave.
    double PulseWidthS = 0;
};

// ADC constants every ADC-based sensor reports.
#define ADC_KEYS "!ADC_REF=3.3;!ADC_DROP=4096"
// The parameters of an accelerometer's configuration rows.
#define ACCEL_KEYS                                                                                 \
    ADC_KEYS ";RANGE:1:0=0;MODE:1:0=N;ZERO_X:39:39=2048;ZERO_Y:39:39=2048;ZERO_Z:39:39=2048;"      \
             "CURRENT_X=2050;CURRENT_Y=2047;CURRENT_Z=2790;NOISE=5;CORRECTOR_20=0;CORRECTOR_50=0;" \
             "CORRECTOR_100=0;SRC_ID=0;SRC_CH=0;RECV_PACKETS=0;LOST_PACKETS=0"
// The gyroscope's keys: an accelerometer's without the ranges.
#define GYRO_KEYS                                                                                  \
    ADC_KEYS ";MODE:1:0=N;ZERO_X:39:39=2048;ZERO_Y:39:39=2048;ZERO_Z:39:39=2048;"                  \
             "CURRENT_X=2052;CURRENT_Y=2044;CURRENT_Z=2049;NOISE=5;CORRECTOR_20=0;CORRECTOR_50=0;" \
             "CORRECTOR_100=0;SRC_ID=0;SRC_CH=0;RECV_PACKETS=0;LOST_PACKETS=0"
// The trigger, sweep and range keys of an oscilloscope.
#define SCOPE_KEYS                                                                                 \
    ADC_KEYS ";MODE:1:0=N;THRESHOLD=1.5;DIRECTION:1:0=U;SAMPLE=100;HISTORY=10;SCOPE:1:0=0;"        \
             "ZERO=2048;LIMIT_0=4095;LIMIT_1=4095;LIMIT_2=4095;LIMIT_3=4095;LIMIT_4=4095;"         \
             "LIMIT_5=4095;LIMIT_6=4095;LIMIT_7=4095;ADC_0=0;ADC_1=0;ADC_2=0;ADC_3=0;ADC_4=0;"     \
             "ADC_5=0;ADC_6=0;ADC_7=0;!MINMAX 0=-10,10;!MINMAX 1=-5,5;!MINMAX 2=None.;"             \
             "!MINMAX 3=None.;!MINMAX 4=-2,2;!MINMAX 5=None.;!MINMAX 6=None.;!MINMAX 7=-0.5,0.5"

// The signal strength the simulated motion sensors report on channel 15.
constexpr double kMotionSignalLevel = 85.9;

// The trigger, packet and channel keys of a two-channel oscilloscope streaming converter codes.
#define SCOPE2_KEYS                                                                                \
    "PACKET_SIZE=101;HISTORY_SIZE=0;START_CHANNEL=N;START_LEVEL=2048;DIRECTION=U;CHANNELS=3;"      \
    "MIN_VALUE0=0;MAX_VALUE0=4095;MIN_VALUE1=0;MAX_VALUE1=4095"

// The trigger and sweep keys of the fast recorder, and the integrating mode's key.
#define RECORDER_KEYS "PACKET_SIZE=1000;HISTORY_SIZE=0;START_CHANNEL=N;START_LEVEL=2048;DIRECTION=U"
#define LEVEL_KEY "LEVEL:1:0=0"

// The one-byte keys of the photogates, with the mask of the inputs that are connected.
#define PHOTOGATE_KEYS(sensors)                                                                    \
    "SENSORS:1=" sensors ";POWER:1=1;AUTO_POWER:1=0;COOPERATIVE:1=B;VIEW:1=N;SENSOR_TYPE:1=0"

// clang-format off
const tModelEntry kModels[] = {
    {"Q717 Q713", "Температура", "°C", 0, 100, 35000, 1000000, 35000, eStream::Decimal, 1, false, "MODE:1:0=3"},
    {"L357", "Масса", "г", 0, 200, 35000, 1000000, 35000, eStream::Decimal, 1, false, ""},
    {"J757", "Объём", "мл", 0, 100, 35000, 1000000, 35000, eStream::Decimal, 1, false,
     "DIAMETER=10;!ZERO:0=;!UP:0=;!DOWN:0="},
    {"D357 D353", "Влажность", "%", 0, 100, 100000, 1000000, 100000, eStream::Decimal, 1, false, ""},
    {"R357", "Частота вращения", "об/с", 0, 100, 20000, 1000000, 20000, eStream::Decimal, 1, false,
     "MEASURE:1:1=N;TYPE:1:1=S;SECTORS=4"},
    {"J357", "Положение", "мм", 0, 20, 100000, 500000, 100000, eStream::Decimal, 1, false,
     "READY:1:0=Y;STEP:39:0=+;LIMIT=20;STEPS=200;HALL=1;SPEED=10;!INIT:0=;!ZERO:0="},
    {"O757", "Напряжение", "В", -10, 10, 20, 5000, 1000, eStream::Decimal, 1, false, SCOPE_KEYS},
    {"N757 N759", "Ускорение", "м/с²", -20, 20, 10000, 1000000, 10000, eStream::Decimal, 3, false, ACCEL_KEYS},
    // The accelerometer-gyroscope: the accelerations on channels 0-2, the angular rates on 3-5.
    {"N777 N779", "Ускорение", "м/с²", -20, 20, 10000, 1000000, 10000, eStream::Decimal, 6, false,
     ACCEL_KEYS ";GYRO_THRESHOLD=1.0;GYRO_NOISE=0.5"},
    {"N756", "Угловая скорость", "°/с", -160, 160, 10000, 1000000, 10000, eStream::Decimal, 3, false, GYRO_KEYS},
    {"D687-1 D687-2 D6871 D6872 S353 D657", "Напряжение", "В", 0, 5, 1000, 1000000, 10000, eStream::Decimal, 1, false,
     ADC_KEYS ";MODE:1:0=L;READY:1:0=Y"},
    // The photogates: four (R756) or two (R753) inputs in pairs chosen by bit 7, with a joint mode
    // and a magnet; a single gate (R757) sending up to three samples a byte.
    {"R756", "Состояние", "", 0, 1, 100, 100000, 1000, eStream::Bits, 4, false, PHOTOGATE_KEYS("\x0F"),
     nullptr, 0, -1, 0.5, nullptr, eBitCode::PairsBit7},
    {"R753", "Состояние", "", 0, 1, 100, 100000, 1000, eStream::Bits, 2, false, PHOTOGATE_KEYS("\x03"),
     nullptr, 0, -1, 0.5, nullptr, eBitCode::PairsBit7},
    {"R757", "Состояние", "", 0, 1, 100, 100000, 1000, eStream::Bits, 1, false, "VIEW:1=N",
     nullptr, 0, -1, 0.5, nullptr, eBitCode::OneInput},
    // The radiation detectors: one input whose 2 ms pulses come twice a second.
    {"R057 R077", "Счёт", "", 0, 1, 100, 100000, 1000, eStream::Bits, 1, false, "",
     nullptr, 0, -1, 0.5, nullptr, eBitCode::OneInput, nullptr, 0.002},
    {"V253", "Напряжение", "В", -10, 10, 1000, 1000000, 10000, eStream::Decimal, 1, false,
     "RANGE:1:0=0;!MINMAX 0=-10,10;!MINMAX 1=-1,1"},
    {"R973", "Напряжение", "В", -10, 10, 1000, 1000000, 10000, eStream::Decimal, 1, false, "", "0,2 -10,10 0,100", 1},
    // The oscilloscope-voltmeters: J853's keys with a sensitivity and a coupling per channel
    // (gain 2 is ±5 V, "D" direct), streaming the codes of both inputs.
    {"V353 V357 O753 O357 O353", "Осциллограф", "", 0, 4095, 10, 5000, 10, eStream::Decimal, 2, false,
     SCOPE2_KEYS ";GAIN0:1=2;GAIN1:1=2;CHANNEL0:1=D;CHANNEL1:1=D", nullptr, 0, 0, 0.002},
    // The ion-selective electrode sensors: one or two channels, each delivering the quantity
    // chosen for it (their lists below), with their tables per channel.
    {"V957 V997", "Напряжение", "мВ", -1000, 1000, 100000, 1000000, 100000, eStream::Decimal, 2, true, ADC_KEYS ";!RAW=12.5"},
    {"V973 V933", "Напряжение", "мВ", -1000, 1000, 100000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=12.5"},
    {"J853 J873", "Осциллограф", "", 0, 4095, 10, 5000, 10, eStream::Decimal, 2, false, SCOPE2_KEYS, nullptr, 0, 0, 0.002},
    // The integrating oscilloscopes stream converter codes of a signal in -0.5..0.5 (relative
    // units) and, after "LEVEL=1", a level per period (see tPortConfig::Level); J857 sweeps 1000
    // codes, J833 is J853 with the level mode.
    {"J857", "Величина", "", -0.5, 0.5, 10, 5000, 10, eStream::Decimal, 1, false, RECORDER_KEYS ";" LEVEL_KEY, nullptr, 0, 1, 0.002},
    {"J833", "Осциллограф", "", -0.5, 0.5, 10, 5000, 10, eStream::Decimal, 2, false, SCOPE2_KEYS ";" LEVEL_KEY, nullptr, 0, 1, 0.002},
    // The turbidity sensor balances itself to the ambient light after "BALANCE": adjusting twice,
    // then set up.
    {"N065", "Мутность", "FNU", 0, 200, 100000, 500000, 100000, eStream::Decimal, 1, false,
     "READY:1:0=1|1|2;!BALANCE:0="},
    {"FQ57", "Усилие", "Н", 0, 100, 10000, 1000000, 100000, eStream::Decimal, 2, true, ADC_KEYS ";!RAW=2048"},
    {"V333 D687 D637 D683 D677", "Величина", "", 0, 100, 10000, 1000000, 100000,
     eStream::Decimal, 2, true, ADC_KEYS ";!RAW=2048"},
    // The weather station: six quantities on one port (their sub-channels below).
    {"J057", "Температура", "°C", -30, 50, 10000, 1000000, 100000, eStream::Decimal, 6, true, ADC_KEYS ";!RAW=2048"},
    // Sixteen force readings at once, one per stream channel, all of one quantity and range.
    {"H755", "F", "Н", 0, 10, 10000, 1000000, 100000, eStream::Decimal, 16, true, ADC_KEYS ";!RAW=2048"},
    // Two quantities on one port (their sub-channels below): pressure and temperature with the
    // temperature's resolution (DS_MODE 0..3, 9 to 12 bits), pressure and its pulsations, and two
    // channels of one quantity.
    {"E757", "Давление", "кПа", 0, 200, 10000, 1000000, 100000, eStream::Decimal, 2, true,
     ADC_KEYS ";!RAW=2048;DS_MODE:1:0=3"},
    {"S977 Q753", "Величина", "", 0, 100, 10000, 1000000, 100000, eStream::Decimal, 2, true, ADC_KEYS ";!RAW=2048"},
    // Five quantities on one port, one per sub-channel (below).
    {"W757", "Величина", "", 0, 100, 10000, 1000000, 100000, eStream::Decimal, 5, true, ADC_KEYS ";!RAW=2048"},
    // Calibrated sensors with set-up actions: the force sensors tare on "BALANCE"; the pH sensor
    // keeps the solution's temperature; the syringe reports its plunger's travel in mm; the
    // heater keeps its mode and limits; the CO2 sensor takes a concentration and "Calibr=1".
    {"G753 L757", "Сила", "Н", 0, 50, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;!BALANCE:0="},
    {"Z757", "pH", "", 0, 14, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;EXT_TEMP=20.0"},
    {"R657", "Ход поршня", "мм", 0, 57, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048"},
    {"Q857", "Температура", "°C", 0, 50, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;HEAT_MODE=0;TEMP_LIM=25;TEMP_LOW=20;TEMP_HIGH=30"},
    {"Z973", "Концентрация CO2", "ppm", 0, 10000, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;Concentration(ppm)=400;Calibr=0"},
    // The optical sensors sample every 0.1 s at the fastest; N688 and N682 choose a light source.
    {"N687 N683 N689 N686", "Оптическая плотность", "", 0, 100, 100000, 500000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048"},
    {"N688 N682", "Оптическая плотность", "", 0, 1, 100000, 500000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;LED_SELECT=0"},
    // Calibrated sensors with switches: a setting answers nothing and is what the query answers
    // next. V657/V857 tell their mode in one byte to "6" and take the bare commands "0" and "1";
    // R957 lists three ranges under "MINMAX i" and refuses the fourth.
    {"D757", "Угол", "°", 0, 360, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;MEASURE:1:0=D"},
    {"G757", "Сила", "Н", 0, 50, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;MEASURE:1:0=N"},
    {"D957", "Индукция", "мТл", -10, 10, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;MEASURE:1:0=0;SENSOR:1:0=M;!ZERO:0="},
    {"V657 V857", "Напряжение", "В", -25, 25, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;!6:1=\xAC;!0:0=;!1:0="},
    {"V677 V673 V697 V693 V676 V678", "Напряжение", "В", -5, 5, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;VOLTAGE:1:0=D"},
    {"V637 V633", "Ток", "мА", -500, 500, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;VOLTAGE:1:0=D"},
    {"V653", "Ток", "мА", -300, 300, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;RANGE:1:0=0;VOLTAGE:1:0=D"},
    {"Q053", "Температура", "°C", 0, 100, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048"},
    {"Q057 Q059", "Температура", "°C", 0, 1000, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;SCOPE:1:0=2;EXT_TEMP:39:0=22.0"},
    {"Y757", "Мощность", "мВт", 0, 100, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048"},
    {"Z357", "Электропроводность", "мСм/см", 0, 5, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048"},
    {"Z353", "Электропроводность", "мСм/см", 0, 10, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;RANGE:1:0=1"},
    {"R957", "Освещённость", "лк", 0, 1000, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;RANGE:1:0=1;!MINMAX 0=0,100;!MINMAX 1=0,1000;!MINMAX 2=0,10000"},
    // The magnetometers: asked for their MEASURE setting (which the window only acknowledges by
    // reading the range again) and zeroed by "ZERO".
    {"D953 D959 D956", "Индукция", "мТл", -10, 10, 20000, 1000000, 100000, eStream::Decimal, 1, true,
     ADC_KEYS ";!RAW=2048;MEASURE:1:0=0;!ZERO:0="},
    // Calibrated sensors that name neither their quantity nor its units: the program's generic
    // window names them by code.
    {"Q757 V977 V937", "", "", 0, 100, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048"},
    {"V257", "", "", 0, 2, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048"},
    {"J957", "Величина", "", 0, 100, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048"},
    // Pressure and flow: S757 measures 0..200 kPa with its base table and 0..20 kPa with its user
    // table; S877 and S837 name neither quantity nor units.
    {"S357 S657 S853", "Давление", "кПа", 0, 200, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048"},
    {"S757", "Давление", "кПа", 0, 200, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048",
     nullptr, 0, -1, 0, "0,20"},
    {"S857", "Расход", "л/с", -4, 4, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048"},
    {"S877", "", "", -10, 10, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048"},
    {"S837", "", "", 0, 100, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048"},
    // The cuff blood-pressure sensor samples every millisecond; breathing warms and cools the
    // breathing sensor every 4 s; a pulse beats every 0.8 s.
    {"S957", "P", "мм рт. ст.", 0, 200, 1000, 1000000, 1000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048;FILTER=1",
     nullptr, 0, -1, 0.8, nullptr, eBitCode::Pairs, "cuff"},
    {"Q657", "Температура", "°C", 24, 26, 20000, 1000000, 100000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048",
     nullptr, 0, 3, 4, nullptr, eBitCode::Pairs, "sine"},
    {"J657", "Пульс", "", 0, 1, 10000, 1000000, 20000, eStream::Decimal, 1, true, ADC_KEYS ";!RAW=2048",
     nullptr, 0, 3, 0.8, nullptr, eBitCode::Pairs, "beat"},
    {"ZZ57", "Датчик", "", 0, 100, 35000, 1000000, 35000, eStream::Decimal, 1, false, ""},
};
// clang-format on

// Sensors with sub-channels (two, or up to six): the selection word and what each sub-channel
// reports (caption, units, range, the measuring ranges its gain chooses, whether it has no
// calibration table: its "TABLE=?" then answers '?'); stream channel c carries sub-channel c.
// The list ends at the first entry without a caption. Keys: keys of the sensor beyond its model
// entry's, the same for every sub-channel.
struct tSubChannelEntry {
    const char* Codes; // blank-separated model codes sharing the entry
    const char* Word;
    struct {
        const char* Caption; // UTF-8
        const char* Units;   // UTF-8
        double Min;
        double Max;
        const char* Gains = nullptr; // "low,high" pairs, blank-separated; the first is active
        bool NoTable = false;
    } Channels[6];
    const char* Keys = nullptr;
};

// clang-format off
const tSubChannelEntry kSubChannelModels[] = {
    {"FQ57", "SRC_CHANNEL", {{"Усилие", "Н", 0, 100}, {"Перемещение", "мм", 0, 15}}},
    {"E757", "SUBCHANNEL", {{"Давление", "кПа", 90, 110}, {"Температура", "°C", 15, 35}}},
    {"S977", "SRC_CHANNEL", {{"Абсолютное давление", "мм рт. ст.", 740, 780}, {"Пульсации", "", -5, 5}}},
    {"Q753", "SUBCHANNEL", {{"Угол", "°", 0, 360}, {"Угол", "°", -180, 180}}},
    {"V333", "SUB_CHANNEL", {{"I", "мкА", -3, 3, "-3,3 -1,1 -0.3,0.3 -0.1,0.1 -0.03,0.03"},
                             {"U", "В", -10, 10, "-10,10 -3,3 -1,1 -0.3,0.3 -0.1,0.1"}}},
    // The volume and temperature sensors answer whether they are ready to measure.
    {"D687 D637 D683 D677", "SRC_CHANNEL", {{"V", "мл", 0, 700}, {"T", "°C", 0, 100}}, "READY:1:0=Y"},
    {"J057", "SUB_CHANNEL", {{"Температура", "°C", -30, 50}, {"Влажность", "%", 0, 100},
                             {"Давление", "кПа", 90, 110}, {"Скорость ветра", "м/с", 0, 30},
                             {"Направление ветра", "°", 0, 360}, {"Уровень осадков", "мм", 0, 50}}},
    // Temperature, pressure, acidity (a sub-channel without a table), illuminance, humidity.
    {"W757", "SRC_CHANNEL", {{"t", "°C", -20, 110}, {"P", "кПа", 0, 200}, {"pH", "", 0, 14, nullptr, true},
                             {"E", "лк", 0, 200000}, {"h", "%", 0, 100}}},
};
// clang-format on

// The quantities of the electrode sensors, item 0 (the voltage) first: "caption|units|min,max"
// entries separated by ";".
struct tIonEntry {
    const char* Codes;
    const char* Quantities;
};

// clang-format off
#define ION_ITEMS(kind, units, range) \
    kind " N|" units "|" range ";" kind " Pb|" units "|" range ";" kind " Ca|" units "|" range ";" \
    kind " F|" units "|" range ";" kind " Cu|" units "|" range
const tIonEntry kIonModels[] = {
    {"V957", "Напряжение|мВ|-1000,1000;" ION_ITEMS("pX", "", "0,14") ";" ION_ITEMS("a", "моль/л", "0,1")},
    {"V997", "Напряжение|мВ|-1000,1000;NO3|мг/л|0,1000;Cl|мг/л|0,1000"},
    {"V973 V933", "Напряжение|мВ|-1000,1000;pX||0,14;a|моль/л|0,1"},
};
#undef ION_ITEMS
// clang-format on

void ApplyIonChannels(tPortConfig& port)
{
    for (const tIonEntry& entry : kIonModels) {
        if (!QByteArray(entry.Codes).split(' ').contains(port.Model))
            continue;
        port.Quantities.clear();
        for (const QByteArray& item : QByteArray(entry.Quantities).split(';')) {
            const QList<QByteArray> fields = item.split('|');
            const QList<QByteArray> ends = fields.value(2).split(',');
            port.Quantities.push_back({QString::fromUtf8(fields.value(0)), QString::fromUtf8(fields.value(1)),
                                       ends.value(0).toDouble(), ends.value(1).toDouble()});
        }
        // The tables start over the range of the first quantity after the voltage.
        const tQuantity& first = port.Quantities[port.Quantities.size() > 1 ? 1 : 0];
        const tCalibrationTable table = LinearTable(QByteArray::number(first.Min), QByteArray::number(first.Max));
        port.IonChannels.assign(size_t(std::max(1, port.Channels)), tIonChannelState{0, 'B', {{'B', table}, {'U', table}}});
        return;
    }
}

std::optional<std::vector<std::pair<double, double>>> ParseRanges(const QByteArray& text)
{
    std::vector<std::pair<double, double>> ranges;
    for (const QByteArray& pair : text.simplified().split(' ')) {
        const QList<QByteArray> ends = pair.split(',');
        bool lowOk = false, highOk = false;
        const double low = ends.value(0).toDouble(&lowOk);
        const double high = ends.value(1).toDouble(&highOk);
        if (ends.size() != 2 || !lowOk || !highOk)
            return std::nullopt;
        ranges.emplace_back(low, high);
    }
    return ranges;
}

void ApplySubChannels(tPortConfig& port)
{
    for (const tSubChannelEntry& entry : kSubChannelModels) {
        if (!QByteArray(entry.Codes).split(' ').contains(port.Model))
            continue;
        port.SubChannelWord = entry.Word;
        for (const QByteArray& pair : QByteArray(entry.Keys).split(';')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0)
                AddKeyEntry(port, pair.left(eq), pair.mid(eq + 1));
        }
        port.SubChannels.clear();
        for (const auto& channel : entry.Channels) {
            if (!channel.Caption)
                break;
            tSubChannel sub;
            sub.Caption = QString::fromUtf8(channel.Caption);
            sub.Units = QString::fromUtf8(channel.Units);
            sub.Min = channel.Min;
            sub.Max = channel.Max;
            sub.Mode = port.Mode;
            sub.Table = port.Table;
            sub.Keys = port.Keys;
            if (channel.Gains)
                sub.Gains = ParseRanges(channel.Gains).value_or(std::vector<std::pair<double, double>>{});
            if (channel.NoTable) {
                sub.Table = '?';
            } else if (port.Calibrated) {
                const tCalibrationTable table = LinearTable(QByteArray::number(channel.Min), QByteArray::number(channel.Max));
                sub.Tables = {{'B', table}, {'U', table}};
            }
            port.SubChannels.push_back(sub);
        }
        port.SubChannel = -1;
        SelectSubChannel(port, 0);
        return;
    }
}

const tModelEntry* Find(const QByteArray& model)
{
    for (const auto& entry : kModels)
        if (QByteArray(entry.Codes).split(' ').contains(model))
            return &entry;
    return nullptr;
}

// Keys whose query the windows read as one byte; every other key answers a 39-byte text.
bool IsOneByteKey(const QByteArray& name)
{
    static const QList<QByteArray> keys = {
        "MODE",  "TABLE", "TABLE0", "TABLE1", "READY",     "RANGE", "DIRECTION",   "START_CHANNEL",
        "SENSORS", "SCOPE", "VOLTAGE", "VIEW", "SUBCHANNEL", "MEASURE", "DS_MODE", "CHANNELS",
        "POWER", "AUTO_POWER", "COOPERATIVE", "SENSOR_TYPE",
    };
    return keys.contains(name);
}

std::optional<int> Size(const QByteArray& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < kReplyExact || v > 255)
        return std::nullopt;
    return v;
}

} // namespace

bool AddKeyEntry(tPortConfig& port, const QByteArray& entry, const QByteArray& value)
{
    const bool command = entry.startsWith('!');
    const QList<QByteArray> parts = (command ? entry.mid(1) : entry).split(':');
    const QByteArray name = parts[0].trimmed();
    if (name.isEmpty() || parts.size() > (command ? 2 : 3))
        return false;
    if (command) {
        tCommandReply reply{value, 39};
        if (parts.size() > 1) {
            const auto n = Size(parts[1]);
            if (!n)
                return false;
            reply.Size = *n;
        }
        port.Commands[name] = reply;
        return true;
    }
    tKey key{value, IsOneByteKey(name) ? 1 : 39, kReplyNone};
    port.Scripts.erase(name);
    if (value.contains('|')) {
        port.Scripts[name] = value.split('|');
        key.Value = port.Scripts[name].front();
    }
    if (parts.size() > 1) {
        const auto q = Size(parts[1]);
        if (!q)
            return false;
        key.QuerySize = *q;
    }
    if (parts.size() > 2) {
        const auto s = Size(parts[2]);
        if (!s)
            return false;
        key.SetSize = *s;
    }
    port.Keys[name] = key;
    return true;
}

bool IsKnownModel(const QByteArray& model)
{
    return Find(model) != nullptr;
}

void ApplyModelTable(tPortConfig& port)
{
    if (port.Model.startsWith("ZZ") && port.HardwareSensors.isEmpty()) {
        port.HardwareSensors = {"Q717", "D357"};
        port.ActiveHardwareSensor = 0;
    }
    const tModelEntry* entry = Find(port.Model);
    if (!entry) {
        // The program opens its calibrated window for every code it does not know, so a code
        // without an entry is a calibrated sensor of one quantity.
        if (port.HasSensor() && !port.Model.startsWith("ZZ")) {
            port.Calibrated = true;
            ApplyCalibratedDefaults(port);
        }
        return;
    }
    port.Caption = QString::fromUtf8(entry->Caption);
    port.Units = QString::fromUtf8(entry->Units);
    port.Wave.Min = entry->Min;
    port.Wave.Max = entry->Max;
    port.MinPeriod = entry->MinPeriod;
    port.MaxPeriod = entry->MaxPeriod;
    port.Period = entry->Period;
    port.Stream = entry->Stream;
    port.BitCode = entry->BitCode;
    port.Channels = entry->Channels;
    port.Calibrated = entry->Calibrated;
    if (entry->Decimals >= 0)
        port.Decimals = entry->Decimals;
    if (entry->WavePeriodS > 0)
        port.Wave.PeriodS = entry->WavePeriodS;
    if (entry->Wave)
        ParseWave(QString::fromLatin1(entry->Wave), port.Wave.Wave);
    if (entry->PulseWidthS > 0) {
        port.Wave.Wave = eWave::Pulse;
        port.Wave.WidthS = entry->PulseWidthS;
    }
    for (const QByteArray& pair : QByteArray(entry->Keys).split(';')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0)
            AddKeyEntry(port, pair.left(eq), pair.mid(eq + 1));
    }
    if (entry->Ranges)
        SetRanges(port, entry->Ranges, entry->Range);
    port.HasLevel = port.Keys.count("LEVEL") > 0;
    // A turbidity sensor whose date holds no point is the one with the balance procedure.
    if (port.Model == "N065" && port.Date == tPortConfig().Date)
        port.Date = "010920";
    // The motion sensors report their signal strength alongside the axes.
    if (QByteArray("N757 N759 N777 N779 N756").split(' ').contains(port.Model))
        port.SignalLevel = kMotionSignalLevel;
    if (entry->UserRange) {
        const QList<QByteArray> ends = QByteArray(entry->UserRange).split(',');
        port.Tables['B'] = LinearTable(QByteArray::number(port.Wave.Min), QByteArray::number(port.Wave.Max));
        port.Tables['U'] = LinearTable(ends.value(0), ends.value(1));
        port.RangeFollowsTable = true;
    }
    ApplySubChannels(port);
    ApplyIonChannels(port);
    if (port.Calibrated)
        ApplyCalibratedDefaults(port);
}

bool SetRanges(tPortConfig& port, const QByteArray& text, int active)
{
    std::optional<std::vector<std::pair<double, double>>> ranges = ParseRanges(text);
    if (!ranges || active < 0 || size_t(active) >= ranges->size())
        return false;
    port.Ranges = std::move(*ranges);
    port.ActiveRange = active;
    port.Wave.Min = port.Ranges[size_t(active)].first;
    port.Wave.Max = port.Ranges[size_t(active)].second;
    return true;
}

void ApplyCalibratedDefaults(tPortConfig& port)
{
    for (const char* entry : {"!ADC_REF=3.3", "!ADC_DROP=4096", "!RAW=2048"}) {
        const QByteArray text(entry);
        const qsizetype eq = text.indexOf('=');
        if (port.Commands.count(text.mid(1, eq - 1)) == 0)
            AddKeyEntry(port, text.left(eq), text.mid(eq + 1));
    }
    if (!port.Tables.empty())
        return;
    // The tables map the whole code range onto the port's value range, so raw codes streamed in
    // mode A convert back to the values of the waveform.
    const tCalibrationTable table = LinearTable(QByteArray::number(port.Wave.Min), QByteArray::number(port.Wave.Max));
    port.Tables['B'] = table;
    port.Tables['U'] = table;
}

tCalibrationTable LinearTable(const QByteArray& min, const QByteArray& max)
{
    tCalibrationTable table;
    table.Min = min;
    table.Max = max;
    table.Points = {{"0", min}, {QByteArray::number(kRawCodeMax), max}};
    return table;
}

} // namespace hubsim
