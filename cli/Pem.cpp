/*
 * Encodes big-endian magnitudes as DER and wraps DER bytes in a PEM text block. Each integer is
 * cut to its shortest form and given a tag and length, the results are joined in order, and the
 * same element routine then wraps them as the sequence. The base64 step takes arbitrary bytes, so
 * the two public functions share no state.
 */
#include "Pem.h"

#include <algorithm>

namespace {

constexpr char kSequence = 0x30;
constexpr char kInteger = 0x02;

// Tag, length (short form below 128, else 0x80 + the count of its big-endian bytes), contents.
void AppendElement(std::string& der, char tag, const std::string& contents) {
    der += tag;
    const std::size_t length = contents.size();
    if (length < 0x80) {
        der += static_cast<char>(length);
    } else {
        // A length of 300 (0x012C) needs two bytes and is written 82 01 2C.
        int bytes = 0;
        while (bytes < 8 && (length >> (8 * bytes)) != 0) ++bytes;
        der += static_cast<char>(0x80 + bytes);
        for (int i = bytes - 1; i >= 0; --i) der += static_cast<char>(length >> (8 * i));
    }
    der += contents;
}

// The shortest two's complement: a zero byte before a top bit that is set.
std::string IntegerContents(const TMagnitude& magnitude) {
    const auto first = std::find_if(magnitude.begin(), magnitude.end(),
                                    [](std::uint8_t byte) { return byte != 0; });
    std::string contents;
    // Zero has no byte left after the strip, yet an INTEGER needs one, so it becomes a single 00;
    // 0x80 becomes 00 80.
    if (first == magnitude.end() || (*first & 0x80) != 0) contents += '\0';
    contents.append(first, magnitude.end());
    return contents;
}

std::string Base64Lines(const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // A multiple of 3, so padding can only fall in the last line.
    constexpr std::size_t kBytesPerLine = 48;  // 64 characters
    std::string text;
    for (std::size_t line = 0; line < bytes.size(); line += kBytesPerLine) {
        const std::size_t end = std::min(bytes.size(), line + kBytesPerLine);
        for (std::size_t at = line; at < end; at += 3) {
            const std::size_t taken = std::min<std::size_t>(3, end - at);
            std::uint32_t group = 0;
            // Bytes past the end count as zero: a lone 0x4D gives the group 4D0000 and the text
            // TQ==.
            for (std::size_t i = 0; i < 3; ++i)
                group = group << 8 | (i < taken ? static_cast<std::uint8_t>(bytes[at + i]) : 0);
            for (std::size_t i = 0; i < 4; ++i)
                text += i <= taken ? kDigits[(group >> (18 - 6 * i)) & 63] : '=';
        }
        text += '\n';
    }
    return text;
}

}  // namespace

std::string DerSequenceOfIntegers(const std::vector<TMagnitude>& integers) {
    std::string contents;
    for (const TMagnitude& integer : integers)
        AppendElement(contents, kInteger, IntegerContents(integer));
    std::string der;
    AppendElement(der, kSequence, contents);
    return der;
}

std::string PemBlock(const std::string& label, const std::string& der) {
    return "-----BEGIN " + label + "-----\n" + Base64Lines(der) + "-----END " + label + "-----\n";
}
