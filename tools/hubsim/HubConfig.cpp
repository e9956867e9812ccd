/*
 * Builds the configuration of a simulated hub from sensor codes, an INI text and command-line
 * options. Codes give ports with their model's defaults, the file is applied over them, and the
 * remaining options over the file, so the order of these steps decides which setting wins. Loading
 * works on a copy and replaces the caller's configuration only when the whole text is accepted.
 * Failures come back as false with a message in the error argument. A port with several
 * sub-channels keeps the selected one in its own fields and the others in a list.
 */
#include "hubsim/HubConfig.h"
#include "hubsim/ModelTables.h"

#include <QFile>
#include <optional>

namespace hubsim {

namespace {

// Takes a snapshot of the port's live fields; the values must stand in the order of tSubChannel's
// members.
tSubChannel Current(const tPortConfig& port)
{
    return {port.Caption, port.Units, port.Wave.Min, port.Wave.Max, port.Mode,
            port.Table,   port.Tables, port.Keys,     port.Gains,    port.Gain};
}

} // namespace

// The live fields are written back to the old list entry before the new one is loaded, so changes
// made while a sub-channel was selected are there when it is chosen again.
void SelectSubChannel(tPortConfig& port, int n)
{
    // Choosing the selected sub-channel again must do nothing: its list entry may be older than
    // the live fields and would overwrite them.
    if (n < 0 || size_t(n) >= port.SubChannels.size() || n == port.SubChannel)
        return;
    // The current index may lie outside the list, and then there is no entry to write back to.
    if (port.SubChannel >= 0 && size_t(port.SubChannel) < port.SubChannels.size())
        port.SubChannels[size_t(port.SubChannel)] = Current(port);
    tSubChannel& next = port.SubChannels[size_t(n)];
    port.Caption = next.Caption;
    port.Units = next.Units;
    port.Wave.Min = next.Min;
    port.Wave.Max = next.Max;
    port.Mode = next.Mode;
    port.Table = next.Table;
    port.Tables = next.Tables;
    port.Keys = next.Keys;
    port.Gains = next.Gains;
    port.Gain = next.Gain;
    port.SubChannel = n;
}

tSubChannel SubChannelState(const tPortConfig& port, int n)
{
    // The selected sub-channel is read from the live fields, as its list entry is brought up to
    // date only on a switch. An index outside the list gets the live fields as well.
    if (n < 0 || size_t(n) >= port.SubChannels.size() || n == port.SubChannel)
        return Current(port);
    return port.SubChannels[size_t(n)];
}

tPortConfig MakePort(const QByteArray& model, eWave wave)
{
    tPortConfig port;
    port.Model = model;
    port.Wave.Wave = wave;
    // The table is applied to the port alone, so the model code must already be in it.
    ApplyModelTable(port);
    return port;
}

tHubConfig MakeConfig(const QList<QByteArray>& models, bool direct)
{
    tHubConfig cfg;
    cfg.Direct = direct;
    for (const QByteArray& model : models)
        cfg.Ports.push_back(MakePort(model));
    // Later steps read Ports[0], so an empty list of codes still gives one port.
    if (cfg.Ports.empty())
        cfg.Ports.push_back(MakePort("NULL"));
    if (direct) {
        // A direct device has a single sensor: further codes are dropped, and the first gives the
        // device its name.
        cfg.Ports.resize(1);
        cfg.Name = cfg.Ports[0].Model;
    }
    return cfg;
}

namespace {

struct tSection {
    QString Name;
    std::vector<std::pair<QString, QString>> Values;   // file order
};

// Sections and keys are kept in file order with repeats, so when they are applied one after
// another a later value replaces an earlier one.
std::vector<tSection> ParseIni(const QByteArray& text)
{
    std::vector<tSection> sections;
    QByteArray body = text;
    // A byte order mark would hide the bracket of a section header on the first line.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    for (QByteArray line : body.split('\n')) {
        // Also takes off the carriage return that a Windows line end leaves after the split.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            sections.push_back({QString::fromUtf8(line.mid(1, line.size() - 2)).trimmed(), {}});
            continue;
        }
        // Only the first equals sign splits, so "Unanswered=FREQ=?" gives the value "FREQ=?".
        // Lines without a key or a sign, and lines before the first section, are passed over
        // without an error.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0 || sections.empty())
            continue;
        sections.back().Values.emplace_back(QString::fromUtf8(line.left(eq)).trimmed(),
                                            QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return sections;
}

bool Is(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The target is written only on success, so callers can pass a configuration field directly.
bool ToInt(const QString& key, const QString& value, int& out, QString& error)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok) {
        error = QStringLiteral("%1: not an integer: %2").arg(key, value);
        return false;
    }
    out = v;
    return true;
}

bool ToDouble(const QString& key, const QString& value, double& out, QString& error)
{
    bool ok = false;
    // A decimal comma is taken as a point, so "2,5" reads as 2.5.
    const double v = QString(value).replace(',', '.').toDouble(&ok);
    if (!ok) {
        error = QStringLiteral("%1: not a number: %2").arg(key, value);
        return false;
    }
    out = v;
    return true;
}

// A key a sensor is set by ("RANGE" of "RANGE=<v>"), or empty for none: no '=', no blanks, ASCII.
bool IsSettingKey(const QString& key)
{
    for (const QChar c : key)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == u'=')
            return false;
    return true;
}

// The port count goes into a separate variable and not into the port list, because LoadConfigText
// checks it first and resizes once.
bool ApplyDeviceKey(tHubConfig& cfg, const QString& key, const QString& value, int& ports,
                    QString& error)
{
    if (Is(key, "Name"))
        cfg.Name = value.toLatin1();
    else if (Is(key, "Version"))
        cfg.Version = value.toLatin1();
    else if (Is(key, "Date"))
        cfg.Date = value.toLatin1();
    else if (Is(key, "Serial"))
        cfg.Serial = value.toLatin1();
    else if (Is(key, "Ports"))
        return ToInt(key, value, ports, error);
    else if (Is(key, "PacketSize"))
        return ToInt(key, value, cfg.PacketSize, error);
    else if (Is(key, "FramePeriod"))
        return ToInt(key, value, cfg.FramePeriodMs, error);
    else if (Is(key, "EmptyAnswer"))
        return ToInt(key, value, cfg.EmptyAnswer, error);
    else if (Is(key, "Speed"))
        return ToInt(key, value, cfg.Speed, error);
    else if (Is(key, "StreamLimit"))
        return ToInt(key, value, cfg.StreamLimitMs, error);
    else if (Is(key, "StreamDelay"))
        return ToInt(key, value, cfg.StreamDelayMs, error);
    else if (Is(key, "TuningTime"))
        return ToInt(key, value, cfg.TuningMs, error);
    else if (Is(key, "TuningResult"))
        return ToInt(key, value, cfg.TuningResult, error);
    else {
        error = QStringLiteral("unknown key %1").arg(key);
        return false;
    }
    return true;
}

// Applies one key over the model's defaults. Keys match in any letter case, and a key not named
// here is offered to the port as an entry of its own, so the fixed names take precedence.
bool ApplyPortKey(tPortConfig& port, const QString& key, const QString& value, QString& error)
{
    if (Is(key, "Model"))
        return true;   // applied first, with its table
    if (Is(key, "Stream")) {
        if (Is(value, "decimal"))
            port.Stream = eStream::Decimal;
        else if (Is(value, "bits"))
            port.Stream = eStream::Bits;
        else if (Is(value, "none"))
            port.Stream = eStream::None;
        else {
            error = QStringLiteral("Stream: unknown %1").arg(value);
            return false;
        }
        return true;
    }
    if (Is(key, "BitCode")) {
        if (Is(value, "pairs"))
            port.BitCode = eBitCode::Pairs;
        else if (Is(value, "pairs7"))
            port.BitCode = eBitCode::PairsBit7;
        else if (Is(value, "one"))
            port.BitCode = eBitCode::OneInput;
        else {
            error = QStringLiteral("BitCode: unknown %1").arg(value);
            return false;
        }
        return true;
    }
    if (Is(key, "Wave")) {
        if (!ParseWave(value, port.Wave.Wave)) {
            error = QStringLiteral("Wave: unknown %1").arg(value);
            return false;
        }
        return true;
    }
    if (Is(key, "Channels")) {
        if (!ToInt(key, value, port.Channels, error))
            return false;
        // The number is already stored when its range is checked; a refusal still leaves the
        // caller's configuration as it was, since LoadConfigText drops its copy.
        if (port.Channels < 1 || port.Channels > 16) {
            error = QStringLiteral("Channels: out of range %1").arg(value);
            return false;
        }
        return true;
    }
    if (Is(key, "Min"))
        return ToDouble(key, value, port.Wave.Min, error);
    if (Is(key, "Max"))
        return ToDouble(key, value, port.Wave.Max, error);
    if (Is(key, "WavePeriod"))
        return ToDouble(key, value, port.Wave.PeriodS, error);
    if (Is(key, "WaveWidth"))
        return ToDouble(key, value, port.Wave.WidthS, error);
    if (Is(key, "Seed")) {
        int seed = 0;
        if (!ToInt(key, value, seed, error))
            return false;
        // A negative seed wraps to unsigned: -1 becomes 4294967295.
        port.Wave.Seed = uint32_t(seed);
        return true;
    }
    if (Is(key, "SignalLevel"))
        return ToDouble(key, value, port.SignalLevel, error);
    if (Is(key, "Decimals"))
        return ToInt(key, value, port.Decimals, error);
    if (Is(key, "Period"))
        return ToInt(key, value, port.Period, error);
    if (Is(key, "MinPeriod"))
        return ToInt(key, value, port.MinPeriod, error);
    if (Is(key, "MaxPeriod"))
        return ToInt(key, value, port.MaxPeriod, error);
    if (Is(key, "Caption"))
        port.Caption = value;
    else if (Is(key, "Units"))
        port.Units = value;
    else if (Is(key, "Version"))
        port.Version = value.toLatin1();
    else if (Is(key, "Date"))
        port.Date = value.toLatin1();
    else if (Is(key, "Serial"))
        port.Serial = value.toLatin1();
    else if (Is(key, "Calibrated"))
        port.Calibrated = value.toInt() != 0;
    else if (Is(key, "Unknown")) {
        // Both words are checked, so that a misspelt "silent" is reported and not taken for
        // "refuse".
        if (!Is(value, "silent") && !Is(value, "refuse")) {
            error = QStringLiteral("Unknown: silent or refuse, not %1").arg(value);
            return false;
        }
        port.SilentToUnknown = Is(value, "silent");
    } else if (Is(key, "PeriodLimits")) {
        if (!Is(value, "refuse") && !Is(value, "accept")) {
            error = QStringLiteral("PeriodLimits: refuse or accept, not %1").arg(value);
            return false;
        }
        port.RefusePeriodsOutsideLimits = Is(value, "refuse");
    } else if (Is(key, "Unanswered")) {
        port.Unanswered = ToCp1251(value);   // as the command comes on the wire
    } else if (Is(key, "PeriodMovesOn")) {
        // An empty value passes the check, so a port section can clear the key.
        if (!IsSettingKey(value)) {
            error = QStringLiteral("PeriodMovesOn: not a setting's key: %1").arg(value);
            return false;
        }
        port.PeriodMovesOn = value.toLatin1();
    }
    else if (Is(key, "HardwareSensors")) {
        // The list replaces the one the port had and does not add to it.
        port.HardwareSensors.clear();
        for (const QString& code : value.split(',', Qt::SkipEmptyParts))
            port.HardwareSensors.append(code.trimmed().toLatin1());
    } else if (Is(key, "Params")) {
        // Only the names are known here; ApplyPortSection fills in the values once all keys of the
        // section have been read.
        port.Params.clear();
        for (const QString& name : value.split(',', Qt::SkipEmptyParts))
            port.Params.emplace_back(name.trimmed().toLatin1(), QByteArray());
    } else if (!AddKeyEntry(port, key.toUpper().toLatin1(), ToCp1251(value))) {
        // Reached only when AddKeyEntry refuses the key, which it is given in upper case.
        error = QStringLiteral("bad key %1").arg(key);
        return false;
    }
    return true;
}

// Works in steps that depend on each other: the model first, then the keys over it, then the
// tables and parameter values that are derived from those keys.
bool ApplyPortSection(tPortConfig& port, const tSection& section, QString& error)
{
    for (const auto& [key, value] : section.Values) {
        if (Is(key, "Model")) {
            // MakePort replaces the whole port, so Model is looked for in a pass of its own;
            // otherwise it would wipe out the keys standing before it. The wave kind chosen so far
            // is handed on.
            port = MakePort(value.toLatin1(), port.Wave.Wave);
        }
    }
    for (const auto& [key, value] : section.Values)
        if (!ApplyPortKey(port, key, value, error))
            return false;
    // The default tables of a code without an entry follow the range the section gave.
    if (port.Calibrated && !IsKnownModel(port.Model)) {
        port.Tables.clear();
        ApplyCalibratedDefaults(port);
    }
    // Values of enumerated parameters come from keys of the same name.
    for (auto& [name, paramValue] : port.Params) {
        // Keys were passed on in upper case, so the name is raised to match. The entry is moved
        // and not copied, which leaves the value in one place only.
        auto it = port.Keys.find(name.toUpper());
        if (it != port.Keys.end()) {
            paramValue = it->second.Value;
            port.Keys.erase(it);
        }
    }
    return true;
}

} // namespace

bool LoadConfigText(const QByteArray& text, tHubConfig& cfg, QString& error)
{
    // All changes go into this copy, so any early return below leaves the caller's configuration
    // untouched.
    tHubConfig out = cfg;
    // Without a Ports key the count stays as the caller had it, for example from the codes on the
    // command line.
    int ports = int(out.Ports.size());
    const std::vector<tSection> sections = ParseIni(text);
    // Device sections are read before any port section, wherever they stand, because the port
    // count must be settled first. If both Hub and Direct occur, the later one decides the kind.
    for (const tSection& section : sections) {
        if (Is(section.Name, "Hub") || Is(section.Name, "Direct")) {
            out.Direct = Is(section.Name, "Direct");
            for (const auto& [key, value] : section.Values)
                if (!ApplyDeviceKey(out, key, value, ports, error))
                    return false;
        }
    }
    if (ports < 1 || ports > kStreamPorts) {
        error = QStringLiteral("Ports: %1 is out of range 1-%2 (the stream marks ports 0-%3 only)")
                    .arg(ports)
                    .arg(kStreamPorts)
                    .arg(kStreamPorts - 1);
        return false;
    }
    // Ports that are kept hold their settings; new ones start with the defaults of tPortConfig,
    // and surplus ones are cut from the end.
    out.Ports.resize(size_t(ports));
    for (const tSection& section : sections) {
        // Sections with other names are ignored, while a name that begins with "Port" must go on
        // with a valid index.
        if (!section.Name.startsWith(QLatin1String("Port"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        // "Port2" leaves "2", the third port; "Port" alone leaves an empty text, which is no
        // number and is refused.
        const int index = section.Name.mid(4).toInt(&ok);
        if (!ok || index < 0 || index >= ports) {
            error = QStringLiteral("no such port: %1").arg(section.Name);
            return false;
        }
        if (!ApplyPortSection(out.Ports[size_t(index)], section, error))
            return false;
    }
    // Cut down only after the port sections, so a section for a higher port within the count is
    // still checked before that port is dropped.
    if (out.Direct) {
        out.Ports.resize(1);
        bool named = false;
        for (const tSection& section : sections)
            for (const auto& entry : section.Values)
                named = named || (Is(section.Name, "Direct") && Is(entry.first, "Name"));
        // The model names the device only if no Direct section gives a Name. This must follow the
        // port sections, since Port0 may change the model.
        if (!named)
            out.Name = out.Ports[0].Model;
    }
    cfg = out;
    return true;
}

bool LoadConfigFile(const QString& path, tHubConfig& cfg, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return LoadConfigText(file.readAll(), cfg, error);
}

// The port limit is filled in from kStreamPorts, the same constant the checks use.
QString Usage()
{
    return QStringLiteral(
        "usage: veltrana-hubsim [--direct] [--config file] [--log file] [--frame-period ms]\n"
        "                       [--refuse-outside-limits] [--unanswered COMMAND] [--period-moves-on KEY]\n"
        "                       CODE[:wave] ...\n"
        "Serves a simulated hub (or, with --direct, one directly attached sensor) on a pseudo-terminal\n"
        "and prints its path. Each CODE (a sensor model code, NULL for an empty port) fills the next\n"
        "port, at most %1; a wave (constant, sine, ramp, square, noise, relax, pulse, ...) replaces the\n"
        "model's own signal.\n"
        "  --direct                 a directly attached sensor of the first CODE\n"
        "  --config file            an INI file of the hub and its ports (see tools/hubsim/HubConfig.h)\n"
        "  --log file               write every request to the file as it arrives\n"
        "  --frame-period ms        the time between stream frames (default 100)\n"
        "  --refuse-outside-limits  every sensor refuses a period outside its MIN_FREQ..MAX_FREQ\n"
        "                           (FREQ=<n>, the hub's FREQ p n, a direct F n) and keeps its own\n"
        "  --unanswered COMMAND     every sensor leaves this command (such as FREQ=?) unanswered:\n"
        "                           nothing at all comes back for it\n"
        "  --period-moves-on KEY    every sensor moves its period and period limits when a setting\n"
        "                           KEY=<v> changes the key's value: ten times each, the lower limit\n"
        "                           at least twice the period it had; a change back moves them back\n"
        "  --help                   this text\n"
        "The sensor options apply to every port with a sensor, over what the --config file says.\n")
        .arg(kStreamPorts);
}

namespace {

// What the command line asks of every sensor, over the file's port keys.
struct tSensorOptions {
    // The defaults here mean that the option was not given and the ports keep what they have.
    bool RefuseOutsideLimits = false;
    QByteArray Unanswered;
    QByteArray PeriodMovesOn;
};

// Options can only add to or replace what a port has: without --refuse-outside-limits, a port the
// file set to refuse goes on refusing.
void ApplySensorOptions(tHubConfig& cfg, const tSensorOptions& options)
{
    for (tPortConfig& port : cfg.Ports) {
        if (!port.HasSensor())
            continue;
        if (options.RefuseOutsideLimits)
            port.RefusePeriodsOutsideLimits = true;
        if (!options.Unanswered.isEmpty())
            port.Unanswered = options.Unanswered;
        if (!options.PeriodMovesOn.isEmpty())
            port.PeriodMovesOn = options.PeriodMovesOn;
    }
}

} // namespace

// Collects the options first and builds the configuration afterwards, so the order of the
// arguments does not decide what overrides what. Codes come first, then their waves, the file, the
// frame period, --direct and the sensor options. The Config member of out is set only on success,
// while the log file name is stored as soon as it is read.
bool ParseCommandLine(const QStringList& args, tCommandLine& out, QString& error)
{
    bool direct = false;
    QString configFile;
    QList<QByteArray> models;
    // A wave named after the code replaces the model's own signal; without one the model's stays.
    QList<std::optional<eWave>> waves;
    int framePeriodMs = 0;
    tSensorOptions sensorOptions;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            // Returns at once, so the arguments after it are not checked and Config stays as it
            // was.
            out.Help = true;
            return true;
        } else if (arg == QLatin1String("--direct")) {
            direct = true;
        } else if (arg == QLatin1String("--frame-period")) {
            bool ok = false;
            // With no value behind the option ok stays false, so a missing number and a bad one
            // get the same message.
            framePeriodMs = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
            if (!ok || framePeriodMs < 1) {
                error = QStringLiteral("--frame-period needs a number of milliseconds from 1");
                return false;
            }
        } else if (arg == QLatin1String("--refuse-outside-limits")) {
            sensorOptions.RefuseOutsideLimits = true;
        } else if (arg == QLatin1String("--unanswered")) {
            // A port leaves one command unanswered; a second one would be lost without a word.
            if (i + 1 >= args.size() || args[i + 1].isEmpty() || !sensorOptions.Unanswered.isEmpty()) {
                error = QStringLiteral("--unanswered needs one sensor command, given once");
                return false;
            }
            sensorOptions.Unanswered = ToCp1251(args[++i]);
        } else if (arg == QLatin1String("--period-moves-on")) {
            // One key a port: a second one would be lost without a word.
            if (i + 1 >= args.size() || args[i + 1].isEmpty() || !IsSettingKey(args[i + 1])
                || !sensorOptions.PeriodMovesOn.isEmpty()) {
                error = QStringLiteral("--period-moves-on needs one setting's key (RANGE, not RANGE=1), given once");
                return false;
            }
            sensorOptions.PeriodMovesOn = args[++i].toLatin1();
        } else if (arg == QLatin1String("--config") || arg == QLatin1String("--log")) {
            // A repeated --config or --log is accepted, and the last name counts.
            if (i + 1 >= args.size()) {
                error = QStringLiteral("%1 needs a file name").arg(arg);
                return false;
            }
            (arg == QLatin1String("--config") ? configFile : out.LogFile) = args[++i];
        } else if (arg.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        } else {
            const QStringList parts = arg.split(':');
            eWave wave = eWave::Sine;
            const bool named = parts.size() == 2;
            // "Q717" keeps the model's signal and "Q717:ramp" names one. "Q717:" also counts as
            // two parts, and its empty wave name is refused.
            if (parts.size() > 2 || parts[0].isEmpty() || (named && !ParseWave(parts[1], wave))) {
                error = QStringLiteral("bad sensor %1 (CODE or CODE:wave)").arg(arg);
                return false;
            }
            models.append(parts[0].toLatin1());
            // Grows together with models, so entry i of both lists belongs to port i.
            waves.append(named ? std::optional<eWave>(wave) : std::nullopt);
        }
    }
    // The NULL code stands in when no sensor is named, which gives a file something to build on;
    // whether a file was given is checked further down.
    tHubConfig cfg = MakeConfig(models.isEmpty() ? QList<QByteArray>{"NULL"} : models, direct);
    // A direct device has one port however many codes were given, so the port count bounds the
    // loop too.
    for (qsizetype i = 0; i < waves.size() && size_t(i) < cfg.Ports.size(); ++i)
        if (waves[i])
            cfg.Ports[size_t(i)].Wave.Wave = *waves[i];
    // Loaded after the codes and waves, so a Wave key in a port section wins over the wave named
    // on the command line.
    if (!configFile.isEmpty() && !LoadConfigFile(configFile, cfg, error))
        return false;
    // Zero means the option was not given, and the file's frame period stays.
    if (framePeriodMs > 0)
        cfg.FramePeriodMs = framePeriodMs;
    // A Hub section in the file clears Direct, so the option has to be put into effect again, with
    // the cut to one port and the name. Without the option, a Direct section alone is enough to
    // make the device direct.
    if (direct && !cfg.Direct) {
        cfg.Direct = true;
        cfg.Ports.resize(1);
        cfg.Name = cfg.Ports[0].Model;
    }
    // Must come after the file, whose Model keys build ports anew and would lose these settings.
    ApplySensorOptions(cfg, sensorOptions);
    if (models.isEmpty() && configFile.isEmpty()) {
        error = QStringLiteral("no sensors given");
        return false;
    }
    // MakeConfig sets no limit, and LoadConfigText checks the port count only when there is a
    // file, so the codes are counted here. The limit holds for --direct too, although that uses
    // only the first code.
    if (models.size() > kStreamPorts) {
        error = QStringLiteral("%1 sensors given, but a hub streams %2 ports at most (ports 0-%3)")
                    .arg(models.size())
                    .arg(kStreamPorts)
                    .arg(kStreamPorts - 1);
        return false;
    }
    out.Config = cfg;
    return true;
}

} // namespace hubsim
