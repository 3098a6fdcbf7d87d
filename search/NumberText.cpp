/*
 * Turns big integers into decimal text; ShownNumber counts a minus sign towards its 40 characters.
 */
#include "NumberText.h"

std::string DecimalText(const TFGInt& a) {
    std::string text;
    FGIntToDecimalText(a, text);
    return text;
}

std::string ShownNumber(const TFGInt& a) {
    const std::string text = DecimalText(a);
    return text.size() <= 40 ? text : "a number of " + std::to_string(text.size()) + " digits";
}
