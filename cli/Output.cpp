#include "Output.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "DhParameters.h"
#include "RunTime.h"

namespace {

std::string TextOf(const TFGInt& value) {
    std::string text;
    FGIntToDecimalText(value, text);
    return text;
}

class TTextWriter : public TPrimeWriter {
public:
    std::string Format(const TFoundPrime& prime) const override {
        return TextOf(prime.Record.P) + "\n";
    }
};

// One JSON object per line: the inputs, Y, Y^S and P as decimal strings, the count of candidates
// and the seconds this prime took, then the road's own fields.
class TJsonWriter : public TPrimeWriter {
public:
    explicit TJsonWriter(const TRoadInputs& inputs)
        : bits_(inputs.Bits), r_(TextOf(inputs.R)), s_(TextOf(inputs.S)) {}

    std::string Format(const TFoundPrime& prime) const override {
        nlohmann::ordered_json record;
        record["bits"] = bits_;
        record["R"] = r_;
        record["S"] = s_;
        record["Y"] = TextOf(prime.Record.Y);
        record["YS"] = TextOf(prime.Record.YPowerS);
        record["P"] = TextOf(prime.Record.P);
        record["candidates"] = prime.Candidates;
        record["seconds"] = std::round(prime.Seconds * 1e6) / 1e6;
        for (const auto& [key, value] : prime.Record.Extra.items()) record[key] = value;
        return record.dump() + "\n";
    }

private:
    std::int32_t bits_;
    std::string r_;
    std::string s_;
};

// Diffie-Hellman parameters, one PEM block per prime.
class TPemWriter : public TPrimeWriter {
public:
    explicit TPemWriter(const TRoadInputs& inputs) : r_(inputs.R), s_(inputs.S) {}

    std::string Format(const TFoundPrime& prime) const override {
        return DhParametersPem(DhParametersOf(prime.Record.P, prime.Record.Y, r_, s_));
    }

private:
    TFGInt r_;
    TFGInt s_;
};

std::string OneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// ", turned down after the Fermat bases: 1 by P's proof", or nothing while none was.
std::string TurnedDownText(const TTurnedDown& turnedDown) {
    std::string text;
    const auto add = [&text](std::uint64_t count, const char* check) {
        if (count == 0) return;
        text += text.empty() ? ", turned down after the Fermat bases: " : ", ";
        text += std::to_string(count) + " by " + check;
    };
    add(turnedDown.ByYTest, "Y's test");
    add(turnedDown.ByPProof, "P's proof");
    add(turnedDown.ByPTest, "P's test");
    return text;
}

}  // namespace

void WriteWhole(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw std::system_error(errno, std::generic_category(), "cannot write");
        done += static_cast<std::size_t>(written);
    }
}

std::unique_ptr<TPrimeWriter> MakeWriter(TOutputFormat format, const TRoadInputs& inputs) {
    if (format == TOutputFormat::Json) return std::make_unique<TJsonWriter>(inputs);
    if (format == TOutputFormat::Pem) return std::make_unique<TPemWriter>(inputs);
    return std::make_unique<TTextWriter>();
}

void TProgressLine::Show(const TProgress& progress) {
    if (!shown_) return;
    const double perSecond =
        progress.Seconds > 0 ? static_cast<double>(progress.Tested) / progress.Seconds : 0;
    std::string line = "found " + std::to_string(progress.Found) + " of " +
                       std::to_string(progress.Wanted) + ", " + std::to_string(progress.Tested) +
                       " candidates tested, " + OneDecimal(perSecond) + " per second, " +
                       OneDecimal(progress.Seconds) + " s" + TurnedDownText(progress.TurnedDown);
    const std::size_t width = line.size();
    if (width < width_) line.append(width_ - width, ' ');  // over the longer line before
    line.insert(line.begin(), '\r');
    WriteWhole(STDERR_FILENO, line);
    width_ = width;
}

void TProgressLine::Clear() {
    if (width_ == 0) return;
    try {
        std::string blank(width_ + 2, ' ');  // spaces between two carriage returns
        blank.front() = blank.back() = '\r';
        WriteWhole(STDERR_FILENO, blank);
    } catch (const std::system_error&) {
        // stderr is gone: there is no line to clear
    }
    width_ = 0;
}
