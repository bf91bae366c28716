#pragma once
// TGS: the formula interpreter of one chart window. It holds the bar data as
// named series, compiles a formula into a flat program of compiled lines, runs
// that program over all bars and leaves the computed series and the output
// list (the drawing instructions) for the chart.
//
// Compiled lines are kept as the text the language defines (SourceText,
// Program) and, beside it, pre-split into their operation and operands, so a
// run parses nothing and looks names up only after the set of series changed.

#include "formula/Bian.h"
#include "formula/FormulaMessages.h"
#include "formula/Funclist.h"
#include "formula/LineCanvas.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zeb {

// The chart's mark for a missing value; the interpreter treats it as a number.
constexpr double FormulaMissingValue = -10000000.0;

struct TFormulaParam {
    std::string Name; // empty: free slot
    int Min = 0;
    int Max = 0;
    int Default = 0;
    int Current = 0;
};

// One price adjustment (21 bytes in the chart's data): flag, date yyyymmdd,
// cash dividend per 10 shares, rights price, bonus shares per 10, rights
// shares per 10.
struct TAdjustRecord {
    uint8_t Flag = 0;
    int32_t Date = 0;
    float Cash = 0;
    float RightsPrice = 0;
    float Bonus = 0;
    float Rights = 0;
};

// Series index keyed by lower-case name; looked up by string_view as well.
struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view S) const noexcept { return std::hash<std::string_view> {}(S); }
};
using TSeriesIndex = std::unordered_map<std::string, Tbian*, TNameHash, std::equal_to<>>;

class TGS {
public:
    static constexpr int ParamSlots = 51;
    static constexpr int MaxStatementsPerLine = 100;
    static constexpr int MaxCompileArgs = 101;
    static constexpr int MaxCallArgs = 19;

    // With a parent the instance shares the parent's input series and attached
    // data blocks; the parent must outlive it.
    explicit TGS(TGS* Parent = nullptr, TFormulaMessages* Messages = nullptr);
    ~TGS();
    TGS(const TGS&) = delete;
    TGS& operator=(const TGS&) = delete;

    void SetMessages(TFormulaMessages* Messages);

    // Data input. Names are lower-cased. At most TbianMaxInput values per
    // series; beyond it the error text becomes "数据长度大于 15000 溢出!" and
    // nothing changes (SetSeries then returns the unchanged series, or none
    // for a new name).
    Tbian* SetSeries(std::string_view Name, const double* Values, int Count);
    Tbian* SetValue(std::string_view Name, double Value, bool Append);
    // Drops the Count oldest values of every input series (shared with the
    // parent and the other children); computed series keep theirs until the
    // next run.
    void DropOldestInputs(int Count);
    int BarCount() const;

    bool Compile(std::string_view Text);
    bool CompileFile(const std::string& Path);
    // Number of compiled lines on success, the 0-based index of the failing
    // line, or -1 when there is no program or no bar.
    int Run();
    int LastRunResult() const { return m_lastRun; }

    Tbian* FindSeries(std::string_view Name);
    Tbian* SeriesByName(std::string_view Name);
    bool ScalarByName(std::string_view Name, double& Value);
    Tbian* ResultSeries(std::string_view Name, int Count);

    TFormulaColor ColorOf(std::string_view Attribute);
    void ApplyLineAttributes(TLineCanvas& Canvas, std::string_view Attributes);

    void ResetCompiled();
    void ResetAll();
    bool SaveData(const std::string& Path);
    bool LoadData(const std::string& Path);
    // LoadData over the bytes of a raw-data file.
    bool LoadDataBytes(std::string_view Bytes);
    bool DumpTable(const std::string& Path);
    bool SetAdjustment(int Mode);

    std::string SourceText() const;
    const std::vector<std::string>& SourceLines() const { return m_source; }
    const std::vector<std::string>& Program() const { return m_program; }
    TFunclist& FunctionTable() { return m_funcs; }

    const std::vector<std::string>& Outputs() const { return m_outputs; }
    const std::vector<std::string>& Scalars() const { return m_scalars; }
    const std::array<TFormulaParam, ParamSlots>& Params() const { return m_params; }
    // Input series in the order given, then computed series in order of creation.
    std::vector<const Tbian*> InputSeries() const;
    std::vector<const Tbian*> ComputedSeries() const;

    const std::string& ErrorText() const { return m_errorText; }
    const std::string& FileName() const { return m_fileName; }
    const std::string& TechName() const { return m_techName; }
    const std::string& TechTitle() const { return m_techTitle; }
    int DrawK() const { return m_drawK; }
    double PrevClose() const { return m_prevClose; }
    void SetPrevClose(double Value) { m_prevClose = Value; }

    std::string SymbolName;
    std::string SymbolLabel;
    std::string PeriodText;
    // False while the chart shows the intraday line instead of K-lines; the
    // price adjustment applies to K-lines only.
    bool DrawsKLines = true;

    // Attached data blocks, shared with the children.
    void SetDynaInfo(std::vector<float> Values);
    void SetFinance(std::vector<float> Values);
    void SetIndexData(const std::array<int32_t, 8>& Values);
    void SetAdjustRecords(std::vector<TAdjustRecord> Records);
    int AdjustmentMode() const { return m_adjustMode; }

    // Services for the built-in functions.
    Tbian* SeriesOf(TOperand& Op);
    bool NumberOf(TOperand& Op, double& Value);
    Tbian* ResultOf(TFormulaCall& Call, int Count);
    void SetErrorText(std::string Text) { m_errorText = std::move(Text); }
    // Records an arithmetic fault (the run stops and reports it); returns false.
    // Bar: the first bar of the result the function did not write, when it
    // writes its bars in order (see Tbian::writable).
    bool RaiseFault(std::string Reason, int Bar = -1);
    void AddScalar(std::string_view Name, std::string_view Value);
    void AddOutput(std::string Entry) { m_outputs.push_back(std::move(Entry)); }
    void AddParameter(std::string_view Name, int Min, int Max, int Default, int Current);
    const std::vector<float>* DynaInfo() const;
    const std::vector<float>* Finance() const;

private:
    struct TShared;
    struct TLine;
    class TCompiler;
    friend class TCompiler;

    void showMessage(const std::string& Text);
    void prepare();
    void prepareLine(size_t I);
    bool runBinary(TLine& L, int Bars);
    void settle(TOperand& Result, bool Ok);
    Tbian* resultSeries(std::string_view Name, int Count);
    std::string defaultColorFor(std::string_view Attributes);
    std::string runErrorText(size_t I) const;
    Tbian* newComputed(const std::string& Name);
    Tbian* derive(const std::string& Name);
    Tbian* findLower(std::string_view Lower);
    bool scalarText(const std::string& Name, std::string& Text) const;
    bool scalarOf(const std::string& Lower, Tbian* Series, double& Value);
    void clearComputed(bool KeepPriceCopies);
    void clearCompiledTexts();

    std::shared_ptr<TShared> m_shared;
    TFormulaMessages* m_messages;
    TFunclist m_funcs;

    std::vector<std::unique_ptr<Tbian>> m_computed;
    // Storage of dropped computed series, for the next ones.
    static constexpr size_t kSpareStorage = 64;
    std::vector<TSeriesStorage> m_spare;
    TSeriesIndex m_computedIndex;

    std::vector<std::string> m_outputs;
    std::vector<std::string> m_scalars;
    std::unordered_map<std::string, size_t> m_scalarIndex; // lower-case name -> latest entry
    std::array<TFormulaParam, ParamSlots> m_params;

    std::vector<std::string> m_source;
    std::vector<std::string> m_program;
    std::vector<TLine> m_lines;
    std::string m_lineText; // the compiled line being split, lower-cased

    std::string m_fileName;
    std::string m_techName;
    std::string m_techTitle;
    int m_drawK = -1;
    double m_prevClose = FormulaMissingValue;
    std::string m_errorText;
    std::string m_fault;
    int m_faultBar = 0;
    int m_colorIndex = 0;
    int m_adjustMode = 0;
    int m_lastRun = -1;
};

} // namespace zeb
