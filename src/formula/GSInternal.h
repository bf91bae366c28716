#pragma once
// Private parts of TGS shared by its source files.

#include "formula/GS.h"

#include <atomic>

namespace zeb {

// Bumped whenever a series is created or dropped in any instance, so a cached
// name lookup (TOperand) stays valid exactly while the set of series is the
// same. Instances that share input series see each other's changes this way.
uint64_t formulaGeneration();
void bumpFormulaGeneration();

struct TGS::TShared {
    std::vector<std::unique_ptr<Tbian>> Inputs;
    TSeriesIndex Index;
    std::vector<float> DynaInfo;
    std::vector<float> Finance;
    bool HasIndex = false;
    std::array<int32_t, 8> IndexData {};
    std::vector<TAdjustRecord> Adjust;
};

struct TGS::TLine {
    enum Kind { Skip, Title, DrawK, TechName, Call, Binary, Plain, Nothing };
    Kind kind = Skip;
    std::string name;
    bool output = false;
    std::string data;
    std::string attrs;
    // Call
    TFormulaCall call;
    TFormulaFunc func = nullptr;
    int funcTableCount = -1; // table size when func was looked up
    // Binary
    char op = 0; // '+', '-', '*', '/', '<', 'l' (<=), 'g' (>=), '>', '=', '|', '&', '^'
    TOperand left;
    TOperand right;
    // Plain
    TOperand plain;
    TOperand result;
};

} // namespace zeb
