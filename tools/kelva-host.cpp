// kelva-host: a small VST 3 host for the command line. It loads any bundle by
// path through its exported entry points, lists what the plug-in offers,
// renders Standard MIDI Files to WAV, saves and restores component state, and
// opens the plug-in's editor in a window of its own.

#include "editorwindow.h"
#include "module.h"
#include "plugin.h"
#include "render.h"
#include "runloop.h"
#include "abitext.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace vst3host;

namespace {

// Exit status for a command that was understood but failed at run time; kUsage (2) marks a
// malformed command line, and 0 is success.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// The same text serves help and errors: help prints it to stdout and exits 0, while usageError
// prints it to stderr.
void printUsage(FILE* out)
{
    std::fputs(
        "usage:\n"
        "  kelva-host info <bundle> [--class NAME]\n"
        "  kelva-host render <bundle> <in.mid> <out.wav> [--rate 48000] [--block 512]\n"
        "             [--program N] [--param ID_or_title=value ...] [--tail 2] [--double]\n"
        "             [--pcm16] [--state-in FILE] [--state-out FILE] [--class NAME]\n"
        "  kelva-host state save <bundle> <file> [--program N] [--param ID_or_title=value ...]\n"
        "  kelva-host state restore <bundle> <file>\n"
        "  kelva-host edit <bundle> [--play in.mid] [--screenshot out.png] [--seconds S]\n"
        "             [--idle-cpu S] [--class NAME]\n"
        "\n"
        "A parameter value is normalised when it is a number from 0 to 1, or written\n"
        "norm:X; anything else (or text:T) goes through the plug-in's own text\n"
        "conversion, e.g. --param Volume=0.8 --param \"Tune=text:440 Hz\".\n"
        "render writes 32-bit float stereo unless --pcm16 is given; --double renders\n"
        "with 64-bit buffers; --tail is in seconds.\n"
        "edit opens the editor in an X11 window (DISPLAY) until it is closed or --seconds\n"
        "have passed, playing --play's file in a loop meanwhile; --screenshot saves the\n"
        "window after its first frames and quits; --idle-cpu measures the process's CPU\n"
        "use for S seconds with the editor open, then S seconds with it closed.\n",
        out);
}

// Prints the message, a blank line and the usage text to stderr, then returns kUsage, so a caller
// can end with `return usageError(...)`.
int usageError(const std::string& message)
{
    std::fprintf(stderr, "kelva-host: %s\n\n", message.c_str());
    printUsage(stderr);
    return kUsage;
}

// Like usageError but without the usage text, returning kFailed for errors that come after the
// command line was accepted.
int failure(const std::string& message)
{
    std::fprintf(stderr, "kelva-host: %s\n", message.c_str());
    return kFailed;
}

// The options every command shares; each command accepts only its own.
struct Options {
    // Every argument not starting with "--", in order; each command checks the count and meaning
    // of its own.
    std::vector<std::string> positional;
    std::string className;
    double rate = 48000.0;
    int32_t block = 512;
    double tail = 2.0;
    bool doublePrecision = false;
    bool pcm16 = false;
    std::string stateIn;
    std::string stateOut;
    std::string play;
    std::string screenshot;
    // Zero means edit runs with no time limit and waits for the window to be closed.
    double seconds = 0.0;
    // Zero means no CPU measurement; parseOptions accepts only 0.1 to 3600 when the option is
    // given.
    double idleCpu = 0.0;
    Settings settings;
};

// errno is cleared first because strtol reports overflow only through ERANGE. Empty text, trailing
// characters ("512x" stops at 'x') and values outside [min, max] are rejected. `out` is written
// only on success, so a rejected value leaves the default in place.
bool parseInt(const char* text, long min, long max, int32_t& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < min || value > max)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// strtod has no errno check here, but overflow returns HUGE_VAL and "inf" or "nan" parse as
// non-finite, so the isfinite test rejects all three. `out` is untouched on failure.
bool parseDouble(const char* text, double min, double max, double& out)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || value < min || value > max)
        return false;
    out = value;
    return true;
}

// Parses argv[first…] into `options`; `allowed` names the options this
// command takes (without the dashes, space-separated).
bool parseOptions(int argc, char** argv, int first, const std::string& allowed, Options& options,
                  std::string& error)
{
    // Padding both the list and the name with spaces matches whole words only: with allowed
    // "state-in", the name "state" is not found, because " state " does not occur in " state-in ".
    const auto takes = [&](const std::string& name) {
        return (" " + allowed + " ").find(" " + name + " ") != std::string::npos;
    };
    // A scalar option given twice keeps its last value; only --param accumulates.
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        // rfind(..., 0) is a prefix test, so "-x" or a lone "-" counts as a positional argument.
        if (arg.rfind("--", 0) != 0) {
            options.positional.push_back(arg);
            continue;
        }
        const std::string name = arg.substr(2);
        if (!takes(name)) {
            error = "unknown option " + arg;
            return false;
        }
        // --double and --pcm16 are the only options that take no value; every other allowed name
        // consumes the next argument.
        const bool flag = name == "double" || name == "pcm16";
        if (flag) {
            (name == "double" ? options.doublePrecision : options.pcm16) = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        // The pre-increment consumes the value, so the loop resumes after it.
        const char* value = argv[++i];
        bool good = true;
        if (name == "rate")
            good = parseDouble(value, 1000.0, 768000.0, options.rate);
        else if (name == "block")
            good = parseInt(value, 1, 65536, options.block);
        else if (name == "tail")
            good = parseDouble(value, 0.0, 3600.0, options.tail);
        else if (name == "program")
            good = parseInt(value, 0, 0x7FFFFFFF, options.settings.program);
        else if (name == "state-in")
            options.stateIn = value;
        else if (name == "state-out")
            options.stateOut = value;
        else if (name == "class")
            options.className = value;
        else if (name == "play")
            options.play = value;
        else if (name == "screenshot")
            options.screenshot = value;
        else if (name == "seconds")
            good = parseDouble(value, 0.0, 86400.0, options.seconds);
        else if (name == "idle-cpu")
            good = parseDouble(value, 0.1, 3600.0, options.idleCpu);
        else if (name == "param") {
            // One or more settings follow, up to the next option.
            for (;;) {
                // The setting is parsed here rather than later, so a malformed one is reported as
                // a usage error before any bundle is loaded.
                const auto setting = parseParameterSetting(value);
                if (!setting) {
                    error = std::string("--param wants ID_or_title=value, not \"") + value + "\"";
                    return false;
                }
                options.settings.parameters.push_back(*setting);
                // Further settings are taken while the next argument does not start with "--" and
                // contains '='. So "--param A=1 B=2 in.mid" takes two settings and leaves in.mid
                // positional, but a path containing '=' right after the settings would be read as
                // another setting.
                if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0 || !std::strchr(argv[i + 1], '='))
                    break;
                value = argv[++i];
            }
        }
        // Only the numeric options set `good`; the string options and --param report their own
        // errors or none.
        if (!good) {
            error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    return true;
}

// Reads the whole file as raw bytes. An empty file gives an empty vector and true. Reaching end of
// file sets eof and fail but not bad, so only a real read error fails after the file opens.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Truncates any existing file. close() flushes, and the stream state after it reflects failures to
// open, write and flush, which is why it is tested after closing.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}

// The module is held in a shared_ptr handed to Plugin::create; `error` is filled by whichever of
// the two steps fails.
std::unique_ptr<Plugin> openPlugin(const std::string& bundle, const std::string& className, std::string& error)
{
    std::shared_ptr<Module> module = Module::load(bundle, error);
    if (!module)
        return nullptr;
    return Plugin::create(module, className, error);
}

// Joins the names of the set bits in table order with commas, e.g. automate and list give
// "automate,list". Bits missing from the table are ignored, and "-" keeps the column non-empty
// when none is set.
std::string parameterFlags(int32_t flags)
{
    static const struct {
        int32_t bit;
        const char* name;
    } names[] = {{V3_PARAM_CAN_AUTOMATE, "automate"}, {V3_PARAM_READ_ONLY, "read-only"},
                 {V3_PARAM_WRAP_AROUND, "wrap"},      {V3_PARAM_IS_LIST, "list"},
                 {V3_PARAM_IS_HIDDEN, "hidden"},      {V3_PARAM_PROGRAM_CHANGE, "program"},
                 {V3_PARAM_IS_BYPASS, "bypass"}};
    std::string text;
    for (const auto& entry : names) {
        if (flags & entry.bit)
            text += (text.empty() ? "" : ",") + std::string(entry.name);
    }
    return text.empty() ? "-" : text;
}

// Lists audio inputs, audio outputs, event inputs, then event outputs; the index printed counts
// within each list. "input " is padded to the width of "output" so the columns line up.
void printBuses(const Plugin& plugin)
{
    std::printf("Buses\n");
    for (int32_t media : {V3_AUDIO, V3_EVENT}) {
        for (int32_t direction : {V3_INPUT, V3_OUTPUT}) {
            const std::vector<BusInfo> list = plugin.buses(media, direction);
            for (size_t i = 0; i < list.size(); ++i) {
                const BusInfo& bus = list[i];
                std::printf("  %s %s %zu  \"%s\"  %d channel%s  %s%s%s\n", media == V3_AUDIO ? "audio" : "event",
                            direction == V3_INPUT ? "input " : "output", i, bus.name.c_str(), bus.channelCount,
                            bus.channelCount == 1 ? "" : "s", bus.busType == V3_MAIN ? "main" : "aux",
                            (bus.flags & V3_DEFAULT_ACTIVE) ? "  default-active" : "",
                            (bus.flags & V3_IS_CONTROL_VOLTAGE) ? "  control-voltage" : "");
            }
        }
    }
}

// Each default is shown twice: normalised to four decimals and as the plug-in's own text for that
// value. snprintf cuts the pair to 63 characters so it fits `value`.
void printParameters(const Plugin& plugin)
{
    const std::vector<ParameterInfo> list = plugin.parameters();
    std::printf("Parameters (%zu)\n", list.size());
    // These widths match the row format below, so a changed column must be changed in both
    // strings.
    std::printf("  %8s  %-24s %-10s %5s  %-26s %-22s %s\n", "id", "title", "units", "steps", "default", "flags",
                "unit");
    for (const ParameterInfo& p : list) {
        const std::string shown = plugin.parameterString(p.id, p.defaultNormalized);
        char value[64];
        std::snprintf(value, sizeof value, "%.4f \"%s\"", p.defaultNormalized, shown.c_str());
        std::printf("  %8" PRIu32 "  %-24s %-10s %5d  %-26s %-22s %d\n", p.id, ("\"" + p.title + "\"").c_str(),
                    ("\"" + p.units + "\"").c_str(), p.stepCount, value, parameterFlags(p.flags).c_str(), p.unitId);
    }
}

// Prints each unit with its parent and program-list id, then each program list with the program
// names the Plugin returned for it.
void printUnitsAndPrograms(const Plugin& plugin)
{
    const std::vector<UnitInfo> units = plugin.units();
    std::printf("Units (%zu)\n", units.size());
    for (const UnitInfo& unit : units)
        std::printf("  %d  \"%s\"  parent %d  program list %d\n", unit.id, unit.name.c_str(), unit.parentId,
                    unit.programListId);
    const std::vector<ProgramListInfo> lists = plugin.programLists();
    std::printf("Program lists (%zu)\n", lists.size());
    for (const ProgramListInfo& list : lists) {
        std::printf("  %d  \"%s\"  %d programs\n", list.id, list.name.c_str(), list.programCount);
        for (size_t p = 0; p < list.programNames.size(); ++p)
            std::printf("    %3zu  %s\n", p, list.programNames[p].c_str());
    }
}

// Only channel index 0, printed as channel 1, is examined. The loop's controller range also covers
// the aftertouch and pitch-bend pseudo-controllers, which get names instead of CC numbers. Each
// entry starts with two spaces, which the wrapping below relies on.
void printMidiMapping(const Plugin& plugin)
{
    const MidiControllerMap map = plugin.midiControllerMap();
    std::string text;
    int mapped = 0;
    for (int controller = 0; controller < MidiControllerMap::kControllers; ++controller) {
        if (auto id = map.parameterFor(0, controller)) {
            ++mapped;
            const char* name = controller == MidiControllerMap::kAfterTouch ? "pressure"
                               : controller == MidiControllerMap::kPitchBend ? "pitch-bend"
                                                                             : nullptr;
            text += "  " + (name ? std::string(name) : "CC" + std::to_string(controller)) + "→" + std::to_string(*id);
        }
    }
    std::printf("MIDI controllers on channel 1 (%d mapped)\n", mapped);
    // Takes up to 100 bytes at a time. When more text follows, it backs up to the last entry start
    // ("  ") at or before that point so no entry is split; if no entry starts after `start`, it
    // cuts at 100 bytes. Each later line therefore begins with its entry's two spaces.
    for (size_t start = 0; start < text.size();) {
        // Wrap the list at about 100 columns, between entries.
        size_t end = std::min(text.size(), start + 100);
        if (end < text.size()) {
            const size_t space = text.rfind("  ", end);
            if (space != std::string::npos && space > start)
                end = space;
        }
        std::printf("%s\n", text.substr(start, end - start).c_str());
        start = end;
    }
    // A program-change parameter with N steps has N + 1 values, hence the program count of
    // programStepCount + 1.
    if (map.programParameter)
        std::printf("Program changes → parameter %" PRIu32 " (%d programs)\n", *map.programParameter,
                    map.programStepCount + 1);
}

// The module is loaded directly rather than through openPlugin so that factory and class
// information is printed before an instance is created; if creation fails, the classes have still
// been listed.
int infoCommand(const Options& options)
{
    if (options.positional.size() != 1)
        return usageError("info wants one bundle");
    std::string error;
    std::shared_ptr<Module> module = Module::load(options.positional[0], error);
    if (!module)
        return failure(error);
    const FactoryInfo& factory = module->factoryInfo();
    std::printf("Module   %s\n", module->binaryPath().c_str());
    std::printf("Factory  vendor \"%s\"  url \"%s\"  e-mail \"%s\"  flags 0x%x\n", factory.vendor.c_str(),
                factory.url.c_str(), factory.email.c_str(), static_cast<unsigned>(factory.flags));
    std::printf("Classes (%zu)\n", module->classes().size());
    for (size_t i = 0; i < module->classes().size(); ++i) {
        const ClassInfo& c = module->classes()[i];
        std::printf("  %zu  %s  \"%s\"  \"%s\"  cardinality 0x%x\n", i, tuidToString(c.id.data()).c_str(),
                    c.category.c_str(), c.name.c_str(), static_cast<unsigned>(c.cardinality));
        // Sub-categories, vendor, version and SDK are printed only for class info of version 2 or
        // later.
        if (c.infoVersion >= 2)
            std::printf("       flags 0x%x  sub-categories \"%s\"  vendor \"%s\"  version \"%s\"  sdk \"%s\"\n",
                        c.classFlags, c.subCategories.c_str(), c.vendor.c_str(), c.version.c_str(),
                        c.sdkVersion.c_str());
    }
    std::unique_ptr<Plugin> plugin = Plugin::create(module, options.className, error);
    if (!plugin)
        return failure(error);
    std::printf("Instance \"%s\" (%s)  latency %u  tail %u  64-bit %s\n", plugin->classInfo().name.c_str(),
                plugin->singleComponent() ? "single component" : "separate controller", plugin->latencySamples(),
                plugin->tailSamples(), plugin->canProcess64Bit() ? "yes" : "no");
    printBuses(*plugin);
    printParameters(*plugin);
    printUnitsAndPrograms(*plugin);
    printMidiMapping(*plugin);
    return 0;
}

// `options` is not const because the state file's bytes are moved into its settings. The MIDI and
// state files are read before the bundle loads, so bad input fails without loading the plug-in.
int renderCommand(Options& options)
{
    if (options.positional.size() != 3)
        return usageError("render wants a bundle, a MIDI file and a WAV file");
    std::string error;
    MidiSequence sequence;
    if (!loadMidiFile(options.positional[1], sequence, error))
        return failure(error);
    if (!options.stateIn.empty()) {
        std::vector<uint8_t> state;
        if (!readFile(options.stateIn, state))
            return failure("cannot read " + options.stateIn);
        options.settings.state = std::move(state);
    }
    std::unique_ptr<Plugin> plugin = openPlugin(options.positional[0], options.className, error);
    if (!plugin)
        return failure(error);

    RenderOptions render;
    render.sampleRate = options.rate;
    render.blockSize = options.block;
    render.tailSeconds = options.tail;
    render.doublePrecision = options.doublePrecision;
    render.format = options.pcm16 ? WavFormat::Pcm16 : WavFormat::Float32;
    render.settings = options.settings;
    RenderResult result;
    // The qualification is needed: the local RenderOptions named `render` hides the function's
    // unqualified name.
    if (!vst3host::render(*plugin, sequence, render, options.positional[2], result, error))
        return failure(error);

    // A silent render has peak 0 and is shown as -inf dBFS instead of calling log10(0).
    const double peakDb = result.peak > 0.0 ? 20.0 * std::log10(result.peak) : -INFINITY;
    std::printf("Rendered %" PRId64 " frames (%.2f s) in %" PRId64 " blocks to %s\n", result.frames,
                static_cast<double>(result.frames) / options.rate, result.processCalls,
                options.positional[2].c_str());
    std::printf("  peak %.1f dBFS  real-time factor %.1f  notes %u  parameter changes %u  programs %u"
                "  unmapped %u\n",
                peakDb, result.realTimeFactor(options.rate), result.midi.notes, result.midi.parameters,
                result.midi.programs, result.midi.unmapped);
    std::printf("  output events %" PRIu64 "  output parameter points %" PRIu64 "\n", result.outputEvents,
                result.outputParameterPoints);
    // NaN or infinite output, failed process calls and component-handler calls from inside process
    // each set exit status 1. The WAV has already been written and the state is still saved; only
    // a failure while saving ends the command at once.
    int status = 0;
    if (result.nonFiniteSamples) {
        std::fprintf(stderr, "kelva-host: %" PRIu64 " output samples were NaN or infinite\n", result.nonFiniteSamples);
        status = kFailed;
    }
    if (result.processErrors) {
        std::fprintf(stderr, "kelva-host: %u process calls failed\n", result.processErrors);
        status = kFailed;
    }
    if (result.handlerCallsDuringProcess) {
        std::fprintf(stderr, "kelva-host: the plug-in called the component handler %u times from process\n",
                     result.handlerCallsDuringProcess);
        status = kFailed;
    }
    // The state is taken after the whole render, so it holds whatever the plug-in kept by the end
    // of the sequence.
    if (!options.stateOut.empty()) {
        std::vector<uint8_t> state;
        if (!plugin->getState(state))
            return failure("getState failed");
        if (!writeFile(options.stateOut, state))
            return failure("cannot write " + options.stateOut);
        std::printf("  state (%zu bytes) saved to %s\n", state.size(), options.stateOut.c_str());
    }
    return status;
}

// positional[0] is "save", so the bundle is positional[1] and the output file positional[2].
int stateSave(const Options& options)
{
    std::string error;
    std::unique_ptr<Plugin> plugin = openPlugin(options.positional[1], options.className, error);
    if (!plugin)
        return failure(error);
    std::vector<ParameterValue> forProcessor;
    if (!applySettings(*plugin, options.settings, forProcessor, error))
        return failure(error);
    // One short block carries the values to the processor, so that a plug-in
    // whose component is separate from its controller stores them too.
    if (!forProcessor.empty()) {
        // The processor is prepared only when applySettings leaves values for it; otherwise the
        // state is read straight from the freshly created instance.
        if (!plugin->prepare(ProcessSetup{}, error))
            return failure(error);
        // Every value goes in at sample offset 0 of the single 32-sample block, and the processor
        // is stopped again before its state is read.
        for (const ParameterValue& change : forProcessor)
            plugin->inputParameterChanges().addPoint(change.id, 0, change.normalized);
        plugin->process(32);
        plugin->stop();
    }
    std::vector<uint8_t> state;
    if (!plugin->getState(state))
        return failure("getState failed");
    if (!writeFile(options.positional[2], state))
        return failure("cannot write " + options.positional[2]);
    std::printf("Saved %zu bytes of state to %s\n", state.size(), options.positional[2].c_str());
    return 0;
}

// Succeeds only when getState returns exactly the bytes that were restored; any difference gives
// exit status 1.
int stateRestore(const Options& options)
{
    std::string error;
    std::vector<uint8_t> saved;
    if (!readFile(options.positional[2], saved))
        return failure("cannot read " + options.positional[2]);
    std::unique_ptr<Plugin> plugin = openPlugin(options.positional[1], options.className, error);
    if (!plugin)
        return failure(error);
    if (!plugin->setState(saved))
        return failure("the plug-in refused the state in " + options.positional[2]);
    std::vector<uint8_t> again;
    if (!plugin->getState(again))
        return failure("getState failed after restoring");
    if (again == saved) {
        std::printf("Restored %zu bytes; getState gives them back identical\n", saved.size());
        return 0;
    }
    // The index is the first byte that differs. When one buffer is a prefix of the other, it is
    // the shorter length: 100 saved bytes and 120 returned ones with the same first 100 report
    // byte 100.
    const auto mismatch = std::mismatch(saved.begin(), saved.end(), again.begin(), again.end());
    std::printf("Restored %zu bytes; getState gives %zu bytes that differ from byte %td on\n", saved.size(),
                again.size(), mismatch.first - saved.begin());
    return kFailed;
}

// Checks the sub-command and counts before dispatching. restore rejects --program (a program of 0
// or more) and --param, since it sets nothing but the stored state.
int stateCommand(const Options& options)
{
    if (options.positional.size() != 3 || (options.positional[0] != "save" && options.positional[0] != "restore"))
        return usageError("state wants save or restore, a bundle and a file");
    if (options.positional[0] == "restore" && (options.settings.program >= 0 || !options.settings.parameters.empty()))
        return usageError("state restore takes no --program or --param");
    return options.positional[0] == "save" ? stateSave(options) : stateRestore(options);
}

// Plays a MIDI sequence through the plug-in in a loop, in real time, on an
// audio thread of its own, while the editor is open; the sound is dropped.
class Player {
public:
    // The destructor stops the thread, so every early return from editCommand after start() still
    // joins it.
    ~Player() { stop(); }

    bool start(Plugin& plugin, const MidiSequence& sequence, std::string& error)
    {
        // Playback always uses 48 kHz and 512-frame blocks in real-time mode, whatever options
        // edit was given.
        constexpr double kRate = 48000.0;
        constexpr int32_t kBlock = 512;
        if (!plugin.prepare(ProcessSetup{kRate, kBlock, false, V3_REALTIME}, error))
            return false;
        // Programs are the controller's business, which belongs to the main
        // thread: the processor hears of them as parameter changes only.
        timeline = toVst3Events(sequence, kRate, plugin.midiControllerMap());
        // One loop lasts the sequence plus one second, and at least one block: a 10 s file gives
        // 11 × 48000 = 528000 samples.
        period = std::max<int64_t>(static_cast<int64_t>((sequence.lengthSeconds + 1.0) * kRate), kBlock);
        plugin.reserveInput(1024, 256, 64);
        // target and running are set before the thread is created, so run() sees them from its
        // first block. If prepare fails, target stays null and stop() does nothing.
        target = &plugin;
        running = true;
        thread = std::thread([this] { run(kRate, kBlock); });
        return true;
    }

    // Safe to call twice or without a successful start, because target is cleared. The thread is
    // joined before the plug-in is stopped, so stop never runs while process is still running.
    void stop()
    {
        if (!target)
            return;
        running = false;
        thread.join();
        target->stop();
        target = nullptr;
    }

private:
    // Paces blocks against an absolute deadline that advances by one block time (512 / 48000 ≈
    // 10.7 ms) per block. Sleep overshoot therefore does not accumulate, and a late block is
    // followed by others without sleeping until the schedule is met.
    void run(double rate, int32_t block)
    {
        auto deadline = std::chrono::steady_clock::now();
        const auto blockTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(block / rate));
        int64_t position = 0;
        size_t next = 0;
        while (running) {
            // At the end of a period, both the sample position and the event index restart,
            // replaying the sequence from its first event.
            if (position >= period) {
                position = 0;
                next = 0;
            }
            // Takes the events due before the end of this block. The timeline must be sorted by
            // sample, because the loop stops at the first later event.
            for (; next < timeline.size() && timeline[next].sample < position + block; ++next) {
                const TimedEvent& entry = timeline[next];
                // Offsets are relative to the block start and clamped at 0, so an event whose
                // sample is already past is delivered at the block's first frame.
                const int32_t offset = static_cast<int32_t>(std::max<int64_t>(entry.sample - position, 0));
                if (entry.kind == TimedEvent::Kind::Event) {
                    v3_event event = entry.event;
                    event.sample_offset = offset;
                    target->inputEvents().add(event);
                } else {
                    target->inputParameterChanges().addPoint(entry.parameterId, offset, entry.value);
                }
            }
            target->process(block);
            position += block;
            deadline += blockTime;
            std::this_thread::sleep_until(deadline);
        }
    }

    // Non-null only between a successful start() and stop().
    Plugin* target = nullptr;
    std::vector<TimedEvent> timeline;
    int64_t period = 0;
    // Atomic because the main thread clears it while the audio thread reads it on every block.
    std::atomic<bool> running{false};
    std::thread thread;
};

// CPU time (user and system) of the whole process, in seconds.
double processCpuSeconds()
{
    // The seconds and microseconds of user and system time are summed separately. The microsecond
    // sum may exceed one million, which the division by 1e6 handles.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Percent of one core the process used while the loop ran for `seconds`.
double measureCpu(RunLoop& loop, double seconds)
{
    // Uses the measured wall time, not the requested seconds, so a late run loop does not inflate
    // the figure. For example, 0.05 s of CPU over 2 s gives 2.5 %. A player thread, if one runs,
    // is counted too.
    const double cpuBefore = processCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    loop.runFor(static_cast<int>(seconds * 1000.0));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    return 100.0 * (processCpuSeconds() - cpuBefore) / wall;
}

// The editor in a window of our own, on our own run loop, which serves the
// view's frame; the window follows the sizes the editor asks for.
int editCommand(const Options& options)
{
    if (options.positional.size() != 1)
        return usageError("edit wants one bundle");
    std::string error;
    MidiSequence sequence;
    // The MIDI file is read before the bundle loads, and the player starts before the editor
    // window opens.
    if (!options.play.empty() && !loadMidiFile(options.play, sequence, error))
        return failure(error);
    std::unique_ptr<Plugin> plugin = openPlugin(options.positional[0], options.className, error);
    if (!plugin)
        return failure(error);

    RunLoop loop;
    Player player;
    if (!options.play.empty() && !player.start(*plugin, sequence, error))
        return failure(error);
    std::unique_ptr<EditorWindow> editor =
        EditorWindow::open(*plugin, loop, "kelva-host: " + plugin->classInfo().name, error);
    if (!editor)
        return failure(error);

    int status = 0;
    if (!options.screenshot.empty()) {
        // Long enough for the first frames at any frame rate.
        loop.runFor(750);
        if (!editor->screenshot(options.screenshot, error))
            status = failure(error);
        else
            std::printf("Saved the editor (%dx%d) to %s\n", editor->width(), editor->height(),
                        options.screenshot.c_str());
    } else if (options.idleCpu > 0.0) {
        // Each phase first runs the loop for one second before measuring, with the same duration
        // open and closed. Everything measured after detach() counts as editor closed.
        loop.runFor(1000);
        const double open = measureCpu(loop, options.idleCpu);
        editor->detach();
        loop.runFor(1000);
        const double closed = measureCpu(loop, options.idleCpu);
        std::printf("CPU of the whole process over %.1f s: editor open %.2f %%, editor closed %.2f %% of one core"
                    " (difference %.2f %%)\n",
                    options.idleCpu, open, closed, open - closed);
    } else {
        // `end` is computed even without --seconds but is then never consulted, since the
        // predicate tests seconds first.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.seconds);
        loop.runUntil(
            [&] {
                return editor->closeRequested() ||
                       (options.seconds > 0.0 && std::chrono::steady_clock::now() >= end);
            },
            options.seconds > 0.0 ? static_cast<int>(options.seconds * 1000.0) + 1000 : 0x7FFFFFFF);
    }
    // The editor window is destroyed before the audio thread is stopped.
    editor.reset();
    player.stop();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Commands are matched on argv[1] only; options always start at argv[2].
    if (argc < 2)
        return usageError("no command");
    const std::string command = argv[1];
    if (command == "help" || command == "--help" || command == "-h") {
        printUsage(stdout);
        return 0;
    }
    // Each entry lists the option names its command accepts, in the space-separated form that
    // parseOptions expects. A new command needs an entry here and a dispatch branch below.
    static const struct {
        const char* name;
        const char* options;
    } commands[] = {
        {"info", "class"},
        {"render", "rate block program param tail double pcm16 state-in state-out class"},
        {"state", "program param class"},
        {"edit", "play screenshot seconds idle-cpu class"},
    };
    for (const auto& entry : commands) {
        if (command != entry.name)
            continue;
        Options options;
        std::string error;
        if (!parseOptions(argc, argv, 2, entry.options, options, error))
            return usageError(error);
        if (command == "info")
            return infoCommand(options);
        if (command == "render")
            return renderCommand(options);
        if (command == "state")
            return stateCommand(options);
        // edit is the last table entry, so any matched command not handled above is edit.
        return editCommand(options);
    }
    // Reached only when argv[1] names no entry in the table.
    return usageError("unknown command \"" + command + "\"");
}
