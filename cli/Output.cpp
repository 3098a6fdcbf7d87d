#include "Output.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "DhParameters.h"
#include "FGInt.h"
#include "NumberText.h"

namespace {

class TTextWriter : public TPrimeWriter {
public:
    std::string Format(const TFoundPrime& prime) const override {
        return DecimalText(prime.Record.P) + "\n";
    }
};

// One JSON object per line: the sizes asked, R, S, Y, Y^S and P as decimal strings, the count of
// candidates and the seconds this prime took, then the road's own fields.
class TJsonWriter : public TPrimeWriter {
public:
    explicit TJsonWriter(const TWriterInputs& inputs)
        : bits_(inputs.Bits),
          pBits_(inputs.PBits),
          qBits_(inputs.QBits),
          s_(DecimalText(inputs.S)) {}

    std::string Format(const TFoundPrime& prime) const override {
        nlohmann::ordered_json record;
        if (bits_ > 0) record["bits"] = bits_;
        if (pBits_ > 0) record["p_bits"] = pBits_;
        if (qBits_ > 0) record["q_bits"] = qBits_;
        record["R"] = DecimalText(prime.Record.R);
        record["S"] = s_;
        record["Y"] = DecimalText(prime.Record.Y);
        record["YS"] = DecimalText(prime.Record.YPowerS);
        record["P"] = DecimalText(prime.Record.P);
        record["candidates"] = prime.Candidates;
        record["seconds"] = std::round(prime.Seconds * 1e6) / 1e6;
        for (const auto& [key, value] : prime.Record.Extra.items()) record[key] = value;
        return record.dump() + "\n";
    }

private:
    std::int32_t bits_;
    std::int64_t pBits_;
    std::int32_t qBits_;
    std::string s_;
};

// Diffie-Hellman parameters, one PEM block per prime.
class TPemWriter : public TPrimeWriter {
public:
    explicit TPemWriter(const TWriterInputs& inputs) { FGIntDuplicate(inputs.S, s_); }

    std::string Format(const TFoundPrime& prime) const override {
        return DhParametersPem(DhParametersOf(prime.Record.P, prime.Record.Y, prime.Record.R, s_));
    }

    // OpenSSL 3.0 makes X9.42 keys only for the q sizes of FIPS 186-4.
    std::string Warning(const TFoundPrime& prime) const override {
        const std::int64_t qBits = FGIntBitLength(prime.Record.Y);
        if (IsSafePrimeForm(prime.Record.R, s_) || qBits == 160 || qBits == 224 || qBits == 256)
            return "";
        return "warning: OpenSSL 3.0 makes no keys from X9.42 parameters whose q has " +
               std::to_string(qBits) + " bits (only 160, 224 or 256; ask for them with --q-bits)";
    }

private:
    TFGInt s_;
};

// OpenSSH's moduli(5) lines for safe primes P = 2Y + 1: the time, type 2 (safe), the tests done
// (2 sieve | 4 Miller-Rabin), the Miller-Rabin rounds Y passed, P's size less one, the generator
// and P in hex.
class TModuliWriter : public TPrimeWriter {
public:
    std::string Format(const TFoundPrime& prime) const override {
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &utc);
        return std::string(stamp) + " 2 6 " + std::to_string(kModuliTrials) + " " +
               std::to_string(FGIntBitLength(prime.Record.P) - 1) + " " +
               std::to_string(ModuliGenerator(prime.Record.P)) + " " + UpperHex(prime.Record.P) +
               "\n";
    }

private:
    // The rounds of Y with random bases (Baillie-PSW, which follows, and P's proof moduli(5) has
    // no field for).
    static constexpr int kModuliTrials = 5;

    static std::string UpperHex(const TFGInt& value) {
        std::vector<std::uint8_t> bytes;
        FGIntToBigEndianBytes(value, bytes);
        static const char kDigits[] = "0123456789ABCDEF";
        std::string hex;
        for (const std::uint8_t byte : bytes) {
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 15];
        }
        return hex;
    }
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

std::unique_ptr<TPrimeWriter> MakeWriter(TOutputFormat format, const TWriterInputs& inputs) {
    if (format == TOutputFormat::Json) return std::make_unique<TJsonWriter>(inputs);
    if (format == TOutputFormat::Pem) return std::make_unique<TPemWriter>(inputs);
    if (format == TOutputFormat::Moduli) return std::make_unique<TModuliWriter>();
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
    try {
        WriteWhole(STDERR_FILENO, line);
        width_ = width;
    } catch (const std::system_error&) {
        shown_ = false;  // stderr is gone or full: the search goes on without the line
    }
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
