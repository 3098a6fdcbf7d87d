// fgprime: the window's search for probable primes P = R*Y^S + 1 from the command line, on every
// core, with output that programs can read. See `fgprime --help`.
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "DhParameters.h"
#include "FGInt.h"
#include "FormChecks.h"
#include "Options.h"
#include "Output.h"
#include "RandomStreams.h"
#include "Road.h"
#include "Scheduler.h"
#include "Sizes.h"
#include "StopSignals.h"

namespace {

enum TExitCode : int {
    kFound = 0,
    kFailure = 1,
    kUsage = 2,
    kTimeUp = 3,
};

int SignalExitCode(int signal) { return 128 + signal; }

void Complain(const std::string& message) { std::cerr << "fgprime: " << message << std::endl; }

// An option as the user gave it, or its length when it would not read as a value.
std::string Given(const char* option, const std::string& value) {
    std::string given = option;
    given += ' ';
    if (value.size() <= 24) {
        given += value;
    } else {
        given += '(';
        given += std::to_string(value.size());
        given += " digits)";
    }
    return given;
}

// The size options as given: "--bits 64", "--p-bits 2048 --q-bits 256", ...
std::string SizesGiven(const TOptions& options) {
    std::string sizes;
    const auto add = [&sizes](const char* option, std::int64_t value) {
        if (value == 0) return;
        if (!sizes.empty()) sizes += ' ';
        sizes += Given(option, std::to_string(value));
    };
    add("--bits", options.Bits);
    add("--p-bits", options.PBits);
    add("--q-bits", options.QBits);
    return sizes;
}

std::string Culprits(TFormFault fault, const TOptions& options) {
    const std::string form = Given("--r", options.R) + " " + Given("--s", options.S);
    switch (fault) {
    case TFormFault::ZeroMultiplier: return Given("--r", options.R);
    case TFormFault::TooLarge: return SizesGiven(options) + " " + form;
    default: return form;
    }
}

int Failure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        Complain("out of memory");
    } catch (const std::exception& raised) {
        Complain(raised.what());
    }
    return kFailure;
}

class TPrinter : public TSearchListener {
public:
    TPrinter(const TPrimeWriter& writer, TProgressLine& progress)
        : writer_(writer), progress_(progress) {}
    void Found(const TFoundPrime& prime) override {
        const std::string line = writer_.Format(prime);
        const std::string warning = writer_.Warning(prime);
        progress_.Clear();
        WriteWhole(STDOUT_FILENO, line);
        if (!warning.empty() && warned_.insert(warning).second) Complain(warning);
    }
    void Progress(const TProgress& progress) override { progress_.Show(progress); }

private:
    const TPrimeWriter& writer_;
    TProgressLine& progress_;
    std::set<std::string> warned_;  // each warning once a run
};

// What the search needs, made before it starts: the road over the sizes asked, or the complaint
// that refuses them.
struct TPreparation {
    std::shared_ptr<const TRoad> Road;
    std::string Complaint;  // for exit code 2
    bool Stopped = false;   // a stop check ended the checks first
};

// The text that keys a seeded generator: every option that shapes which primes are found.
std::string Request(const TOptions& options, const TRoadInputs& inputs) {
    std::string r;
    std::string s;
    FGIntToDecimalText(inputs.R, r);
    FGIntToDecimalText(inputs.S, s);
    return "road=" + options.Road + "\nbits=" + std::to_string(options.Bits) +
           "\np-bits=" + std::to_string(options.PBits) +
           "\nq-bits=" + std::to_string(options.QBits) + "\nr=" + r + "\ns=" + s +
           "\nmoduli=" + (options.Format == TOutputFormat::Moduli ? "1" : "0") + "\n";
}

// The safe primes ssh-keygen keeps: those with a generator of the whole group (2 or 5).
bool HasModuliGenerator(const TFGInt& y) {
    TFGInt p;
    FGIntSum(y, y, p);
    TFGInt one;
    FGIntFromUInt64(1, one);
    FGIntIncrease(p, one);
    return ModuliGenerator(p) != 0;
}

// The checks of R and S, the sizes and the road (whose sieve table takes a while for a long R).
TPreparation Prepare(const TOptions& options, TRoadInputs& inputs, const TRandomSource& random,
                     const TStopCheck& stop) {
    TPreparation preparation;
    const bool group = options.PBits > 0 && options.QBits > 0;
    if (!group) {
        // P's exact size needs R > 0 for its range of Y, and gives the bits of Y for the checks.
        std::int32_t n = options.Bits > 0 ? options.Bits : options.QBits;
        if (options.PBits > 0 && FGIntBitLength(inputs.R) > 0) {
            const TSizes sizes = SizesFor(options, inputs.R, inputs.S);
            if (!sizes.Refusal.empty()) {
                preparation.Complaint = SizesGiven(options) + " " + Given("--r", options.R) + " " +
                                        Given("--s", options.S) + ": " + sizes.Refusal;
                return preparation;
            }
            n = static_cast<std::int32_t>(FGIntBitLength(sizes.Range.High));
        }
        const TFormCheck form = options.Road == "window"
                                    ? CheckWindowForm(inputs.R, inputs.S, n, stop)
                                    : CheckForm(inputs.R, inputs.S, n, stop);
        preparation.Stopped = form.Stopped;
        if (form.Stopped) return preparation;
        if (form.Fault != TFormFault::None) {
            preparation.Complaint = Culprits(form.Fault, options) + ": " + form.Reason;
            return preparation;
        }
    }
    TSizes sizes = SizesFor(options, inputs.R, inputs.S);
    if (!sizes.Refusal.empty()) {
        preparation.Complaint = SizesGiven(options) + ": " + sizes.Refusal;
        return preparation;
    }
    inputs.Range = std::move(sizes.Range);
    if (options.Format == TOutputFormat::Moduli) inputs.Range.Admits = HasModuliGenerator;
    preparation.Road = MakeRoad(options.Road, inputs, random);
    return preparation;
}

// Runs `work` on a thread of its own while this one does `meanwhile`, then watches `ending`: the
// work's result, or nothing once `ending` says yes first (the work is then left running; the
// process must end by std::_Exit). A power of a huge number asks no stop check inside.
template <typename T>
std::optional<T> Watched(std::function<T()> work, const std::function<void()>& meanwhile,
                         const std::function<bool()>& ending) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<T> result;
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, work = std::move(work)] {
        std::optional<T> result;
        std::exception_ptr error;
        try {
            result = work();
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->error = error;
        shared->done.notify_all();
    }).detach();
    std::exception_ptr meanwhileError;  // raised once the work no longer runs
    try {
        meanwhile();
    } catch (...) {
        meanwhileError = std::current_exception();
    }
    std::unique_lock lock(shared->mutex);
    while (!shared->done.wait_for(lock, std::chrono::milliseconds(20),
                                  [&] { return shared->result || shared->error; }))
        if (ending()) return std::nullopt;
    if (meanwhileError) std::rethrow_exception(meanwhileError);
    if (shared->error) std::rethrow_exception(shared->error);
    return std::move(shared->result);
}

int Search(const TOptions& options) {
    CatchStopSignals();
    const TClock::time_point start = TClock::now();
    std::optional<TClock::time_point> deadline;
    if (options.MaxSeconds)
        deadline = start + std::chrono::duration_cast<TClock::duration>(
                               std::chrono::duration<double>(*options.MaxSeconds));
    const auto timeUp = [deadline] { return deadline && TClock::now() >= *deadline; };
    const std::function<bool()> ending = [timeUp] { return CaughtStopSignal() != 0 || timeUp(); };
    const auto endCode = [] {
        return CaughtStopSignal() != 0 ? SignalExitCode(CaughtStopSignal()) : int{kTimeUp};
    };

    TRoadInputs inputs;
    inputs.Bits = options.Bits;
    FGIntFromDecimalText(options.R, inputs.R);
    FGIntFromDecimalText(options.S, inputs.S);
    std::unique_ptr<const TRandomSource> random;
    if (options.Seed)
        random = std::make_unique<TSeededSource>(*options.Seed, Request(options, inputs));
    else
        random = std::make_unique<TEntropySource>();

    // The workers are made while the road's sieve table is built, which takes about as long.
    std::optional<TSearchThreads> threads;
    const std::optional<TPreparation> preparation =
        Watched<TPreparation>([&] { return Prepare(options, inputs, *random, ending); },
                              [&] { threads.emplace(options.Jobs); }, ending);
    if (!preparation || preparation->Stopped) std::_Exit(endCode());  // nothing written yet
    if (!preparation->Complaint.empty()) {
        Complain(preparation->Complaint);
        return kUsage;
    }

    TWriterInputs written;
    written.Bits = options.Bits;
    written.PBits = options.PBits;
    written.QBits = options.QBits;
    FGIntDuplicate(inputs.S, written.S);
    const std::unique_ptr<TPrimeWriter> writer = MakeWriter(options.Format, written);
    TProgressLine progress(
        options.Progress == TProgressMode::Always ||
        (options.Progress == TProgressMode::WhenTerminal && isatty(STDERR_FILENO)));
    TPrinter printer(*writer, progress);

    TScheduleSettings settings;
    settings.First = options.First;
    settings.Count = options.Count;
    settings.Jobs = options.Jobs;
    settings.Deadline = deadline;
    // Once the last line is out the process ends, without the millisecond or two the workers take
    // to stop. Sanitizers check the process as it ends: there the workers stop first.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    settings.LeaveWorkers = true;
#endif
    const TSearchOutcome outcome = RunSearch(
        preparation->Road, settings, [] { return CaughtStopSignal() != 0; }, printer, *threads);
    progress.Clear();

    int code = kFound;
    switch (outcome.End) {
    case TSearchEnd::Complete: code = kFound; break;
    case TSearchEnd::TimeUp: code = kTimeUp; break;
    case TSearchEnd::Interrupted: code = SignalExitCode(CaughtStopSignal()); break;
    case TSearchEnd::Failed: code = Failure(outcome.Error); break;
    case TSearchEnd::TooFewPrimes:
        Complain("the sizes hold fewer distinct primes than asked for: " +
                 std::to_string(outcome.Reported) + " found, then " +
                 std::to_string(kMostRepeatedWalks) + " walks in a row repeated them");
        code = kFailure;
        break;
    }
    // Returning would destroy what a worker still running reads (left, or inside a long step);
    // everything written went straight to its descriptor.
    if (outcome.WorkersStillRunning) std::_Exit(code);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const TCommand command = ParseCommandLine(argc, argv, std::thread::hardware_concurrency());
        if (!command.Search) {
            WriteWhole(STDOUT_FILENO, command.Text);
            return kFound;
        }
        return Search(command.Options);
    } catch (const TUsageError& error) {
        Complain(error.what());
        return kUsage;
    } catch (...) {
        return Failure(std::current_exception());
    }
}
