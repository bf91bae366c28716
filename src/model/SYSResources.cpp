/*
 * Keeps the language table of texts keyed by (ClassId, ResID). LoadResources rebuilds it from the
 * language file plus the built-in GBK texts and sorts it. Lookups scan linearly and
 * case-insensitively, and a miss appends the caller's default, so the table grows with every key
 * asked for. The UTF-8 wrappers convert the default to GBK going in and the result to UTF-8 coming
 * out, and TranslateForm drives a form's captions through them.
 */
#include "model/SYSResources.h"

#include "Public/Codec.h"
#include "Public/Utils.h"

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <vector>

namespace zeb {

namespace {

struct TBuiltinText {
    const char* Key;
    const char* Text;
};
// A built-in text under a numeric code; builtins() turns the code into its decimal string, the
// same key GetResCode builds, so code 30008 is found under ResID "30008".
struct TBuiltinCode {
    int Code;
    const char* Text;
};

// Generated from the built-in tables; UTF-8 here, GBK in the table.
const TBuiltinText kSharedTexts[] = {
    { "PRACTICE", "模拟账户" },
    { "LIVE", "真实账户" },
    { "Bid", "卖价" },
    { "Ask", "买价" },
    { "Sell", "卖出" },
    { "Buy", "买入" },
    { "SellES", "卖出止损" },
    { "SellEL", "卖出限价" },
    { "BuyES", "买入止损" },
    { "BuyEL", "买入限价" },
    { "MarketBill", "市价订单" },
    { "PendingBill", "委托交易" },
    { "MarketClose", "市价平仓" },
    { "StopLimit", "止损止盈" },
    { "Low", "最低" },
    { "High", "最高" },
    { "Open", "开" },
    { "Close", "收" },
    { "Date", "时间" },
    { "SymbolCloseAll", "平仓所有开仓" },
    { "ConfirmSymbolCloseAll2", "平仓所有开仓%s%s仓位?" },
    { "ChangePasswordSucc", "修改密码成功。" },
    { "ResSigoffSysConfirmMessage", "你确定退出 %s ?" },
    { "AccountSimpleInfoShow",
        "账户 <B>%s</B>  余额 <B>%s</B> 净值 <B>%s</B> 浮动盈亏 <B>%s</B> 可用保证金 <B>%s</B> 风险率 "
        "<B>%s</B>" },
    { "Pricepanel", "交易面板-报价交易" },
    { "MarketCharting", "行情图表" },
    { "AccInfo", "账户信息" },
    { "RegistCustFailed", "注册账户失败,请稍后再试." },
    { "RegistCustSuccess", "注册账户成功, 登录名: %s  密码: %s" },
};

const TBuiltinCode kCodeTexts[] = {
    { 10001, "未知的错误." },
    { 10002, "网络连接无效或操作超时网络连接无效或操作超时" },
    { 10003, "对象序列化错误" },
    { 20002, "帐号为空，操作失败." },
    { 20003, "帐号不存在,操作失败" },
    { 20004, "帐号被禁用或过期,登录失败" },
    { 20005, "密码错误,登录失败" },
    { 20006, "修改密码失败" },
    { 20007, "设置账户规则失败。" },
    { 20100, "新建账户未知错误." },
    { 20101, "客户名称不能为空." },
    { 20102, "归属代理不能为空." },
    { 20103, "不允许注册模拟账户." },
    { 20104, "新建账户重复." },
    { 30000, "交易发生未知错误." },
    { 30001, "停止交易，操作不能完成." },
    { 30002, "未知的交易类型，操作失败." },
    { 30003, "未知的错误，交易无法进行." },
    { 30004, "订单号为空，操作失败." },
    { 30005, "无效的商品品种." },
    { 30006, "无效的交易帐号." },
    { 30007, "无效的交易数量." },
    { 30008, "交易保证金不足，交易失败." },
    { 30009, "无效的订单，操作失败." },
    { 30010, "无效的订单号，订单已经被平仓." },
    { 30011, "无效的订单号，订单已经被取消或生效." },
    { 30012, "该订单不能被取消." },
    { 30013, "操作被拒绝." },
    { 30014, "该订单不能被删除." },
    { 30015, "价格已发生改变,操作失败." },
    { 30030, "超过交易限制" },
    { 30051, "Account Register failed, please check AccountId." },
    { 40000, "Stop Trading" },
    { 40001, "System error." },
    { 50001, "拒绝操作" },
    { 50002, "系统拒绝登录" },
    { 60001, "价格发生变化,操作失败." },
    { 60002, "60002" },
    { 60003, "60003" },
    { 60004, "60004" },
    { 60005, "60005" },
    { 60006, "60006" },
    { 60007, "60007" },
    { 60008, "60008" },
    { 60009, "60009" },
};

struct TGbkEntry {
    std::string Key;
    std::string Text;
};

// The built-in table in GBK, shared texts first, then the error codes.
const std::vector<TGbkEntry>& builtins()
{
    // Built on the first call and kept for the program's life; each later call returns the same
    // converted vector.
    static const std::vector<TGbkEntry> entries = [] {
        std::vector<TGbkEntry> v;
        for (const auto& t : kSharedTexts)
            v.push_back({ t.Key, Utf8ToGbk(t.Text) });
        for (const auto& c : kCodeTexts)
            v.push_back({ std::to_string(c.Code), Utf8ToGbk(c.Text) });
        return v;
    }();
    return entries;
}

// A Tag of this value on a form or component tells TranslateForm to leave its caption unchanged.
constexpr int kKeepCaptionTag = 99;

std::string baseName(std::string_view Path)
{
    // Both separators are accepted, so "a\b/c.lng" and "a/b\c.lng" both give "c.lng"; a path with
    // no separator is returned whole.
    const std::size_t slash = Path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? Path : Path.substr(slash + 1));
}

} // namespace

TResItem* TSYSResources::find(std::string_view ClassId, std::string_view ResID)
{
    // Linear scan in list order, so the first match wins among duplicates; both keys are compared
    // case-insensitively, unlike the case-sensitive sort.
    for (int i = 0; i < Count(); ++i) {
        TResItem* r = Items(i);
        if (SameText(r->ResID, ResID) && SameText(r->ClassId, ClassId))
            return r;
    }
    return nullptr;
}

void TSYSResources::AddBuiltins()
{
    // Empty ClassId puts the built-ins in the unnamed scope; Overwrite is false, so texts already
    // read from the language file take precedence.
    for (const auto& e : builtins())
        SetRes({}, e.Key, false, e.Text);
}

void TSYSResources::sortEntries()
{
    std::vector<std::tuple<std::string, std::string, std::string>> rows;
    rows.reserve(static_cast<std::size_t>(Count()));
    for (int i = 0; i < Count(); ++i) {
        TResItem* r = Items(i);
        // The strings are moved out of the items, which are cleared right after, so nothing may
        // read the items between here and Clear.
        rows.emplace_back(std::move(r->ClassId), std::move(r->ResID), std::move(r->Resource));
    }
    // Stable, so duplicates keep their order and the first still wins.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& A, const auto& B) {
        if (std::get<0>(A) != std::get<0>(B))
            return std::get<0>(A) < std::get<0>(B);
        return std::get<1>(A) < std::get<1>(B);
    });
    Clear();
    for (auto& row : rows) {
        TResItem* r = Add();
        r->ClassId = std::move(std::get<0>(row));
        r->ResID = std::move(std::get<1>(row));
        r->Resource = std::move(std::get<2>(row));
    }
}

void TSYSResources::LoadResources()
{
    // The file is read first and the built-ins are added without overwrite, so a file text
    // replaces the built-in of the same key; sorting comes last so both sets end up ordered
    // together.
    Clear();
    LoadFromFile();
    AddBuiltins();
    sortEntries();
}

void TSYSResources::SaveResources()
{
    SaveToFile();
}

std::string TSYSResources::GetRes(std::string_view ClassId, std::string_view ResID, std::string_view Default)
{
    if (TResItem* r = find(ClassId, ResID))
        return r->Resource;
    // A miss appends the entry with Default, so later lookups of the key get Default from the
    // table and a saved table lists the key.
    TResItem* r = Add();
    r->ClassId = std::string(ClassId);
    r->ResID = std::string(ResID);
    r->Resource = std::string(Default);
    return r->Resource;
}

std::string TSYSResources::GetResCode(std::string_view ClassId, int Code, std::string_view Default)
{
    return GetRes(ClassId, std::to_string(Code), Default);
}

void TSYSResources::SetRes(
    std::string_view ClassId, std::string_view ResID, bool Overwrite, std::string_view Text)
{
    if (TResItem* r = find(ClassId, ResID)) {
        if (Overwrite)
            r->Resource = std::string(Text);
        return;
    }
    TResItem* r = Add();
    r->ClassId = std::string(ClassId);
    r->ResID = std::string(ResID);
    r->Resource = std::string(Text);
}

std::string TSYSResources::GetResUtf8(
    std::string_view ClassId, std::string_view ResID, std::string_view DefaultUtf8)
{
    // The default goes in as GBK because stored texts are GBK, and whatever comes back, stored or
    // default, is converted to UTF-8.
    return GbkToUtf8(GetRes(ClassId, ResID, Utf8ToGbk(DefaultUtf8)));
}

std::string TSYSResources::GetResCodeUtf8(std::string_view ClassId, int Code, std::string_view DefaultUtf8)
{
    return GetResUtf8(ClassId, std::to_string(Code), DefaultUtf8);
}

void TSYSResources::TranslateForm(ITranslatableForm& Form, std::string_view ClassId)
{
    const std::string scope = ClassId.empty() ? Form.Name() : std::string(ClassId);
    Form.BeginUpdate();
    // EndUpdate runs on both the normal and the exception path, so the BeginUpdate above is always
    // matched.
    try {
        if (Form.Tag() != kKeepCaptionTag)
            Form.SetCaption(GetResUtf8(scope, "Caption", Form.Caption()));
        for (int i = 0; i < Form.ComponentCount(); ++i) {
            ITranslatable* c = Form.Component(i);
            if (!c)
                continue;
            const std::string name = c->Name();
            // Unnamed components are skipped because the name is the key; action-driven ones take
            // their text from the action.
            if (name.empty() || c->HasAction() || c->Tag() == kKeepCaptionTag || !c->HasCaption())
                continue;
            const std::string caption = c->Caption();
            if (caption.empty() || caption == "-")
                continue;
            const std::string text = GetResUtf8(scope, name, caption);
            // An empty translation leaves the current caption in place instead of blanking the
            // widget.
            if (!text.empty())
                c->SetCaption(text);
        }
    } catch (...) {
        Form.EndUpdate();
        throw;
    }
    Form.EndUpdate();
}

int TSYSResources::LanguageCode() const
{
    const std::string name = baseName(FileName);
    // "Simplified" is tested first, so a name containing both words gives 1; the folder is
    // stripped so a folder's name cannot match.
    if (name.find("Simplified") != std::string::npos)
        return 1;
    if (name.find("English") != std::string::npos)
        return 0;
    return 2;
}

std::string LanguageFileName(std::string_view Folder, std::string_view Language)
{
    std::filesystem::path p(Folder);
    // For example ("lang", "English") gives lang/English.lng, joined with the platform's
    // separator.
    p /= std::string(Language) + ".lng";
    return p.string();
}

} // namespace zeb
