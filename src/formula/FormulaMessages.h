#pragma once
// How the formula layer tells the user something. The terminal shows each text
// in a message box; the tests and zeb-cli collect them. Texts are GBK, as the
// formulas themselves.

#include <string>
#include <vector>

namespace zeb {

class TFormulaMessages {
public:
    virtual ~TFormulaMessages() = default;
    virtual void ShowMessage(const std::string& Text) = 0;
};

class TCollectedMessages : public TFormulaMessages {
public:
    void ShowMessage(const std::string& Text) override { Texts.push_back(Text); }
    std::vector<std::string> Texts;
};

} // namespace zeb
