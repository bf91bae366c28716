/*
 * Looks up dealer parameters by id and reads them as integer, flag or text, counting only items
 * whose State is 1. The server time zone is read the same way and cached, then used to shift the
 * local clock.
 */
#include "model/SysParams.h"

#include "Public/Codec.h"
#include "Public/Utils.h"

#include <mutex>

namespace zeb {

namespace {

// Example: "  -2147483648" parses, while "2147483648", "12a", "+", "" and a trailing blank all
// fail.
bool parseInt32(std::string_view Text, int32_t& Value)
{
    std::size_t i = 0;
    while (i < Text.size() && (Text[i] == ' ' || Text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }
    if (i == Text.size())
        return false;
    int64_t v = 0;
    for (; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        // Allowing one past INT32_MAX lets the most negative value survive until the sign is
        // applied, and it stops v growing on long digit strings.
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return false;
    Value = static_cast<int32_t>(v);
    return true;
}

} // namespace

TSYSParams::TSYSParams()
    : m_localZone(LocalTimeZone())
{
}

bool TSYSParams::FindParam(std::string_view ParamId, TSYSParamItem*& Item)
{
    std::lock_guard lock(Mutex());
    for (int i = 0; i < Count(); ++i) {
        TSYSParamItem* p = Items(i);
        if (SameText(p->ParamId, ParamId)) {
            Item = p;
            return true;
        }
    }
    Item = nullptr;
    return false;
}

TSYSParamItem* TSYSParams::inForce(std::string_view ParamId)
{
    TSYSParamItem* p = nullptr;
    if (!FindParam(ParamId, p) || p->State != 1)
        return nullptr;
    return p;
}

int32_t TSYSParams::GetParamInt(std::string_view ParamId, int32_t Default)
{
    std::lock_guard lock(Mutex());
    int32_t v = 0;
    if (TSYSParamItem* p = inForce(ParamId); p && parseInt32(p->ParamValue, v))
        return v;
    return Default;
}

bool TSYSParams::GetParamBool(std::string_view ParamId, bool Default)
{
    std::lock_guard lock(Mutex());
    if (TSYSParamItem* p = inForce(ParamId))
        return p->ParamValue == "1";
    return Default;
}

std::string TSYSParams::GetParamStr(std::string_view ParamId, std::string_view Default)
{
    std::lock_guard lock(Mutex());
    if (TSYSParamItem* p = inForce(ParamId))
        return p->ParamValue;
    return std::string(Default);
}

int32_t TSYSParams::ServerTimeZone()
{
    // 0 doubles as "not read yet", so a zone of 0 is read again on every call.
    if (m_serverTimeZone == 0)
        m_serverTimeZone = GetParamInt(kParamServerTimeZone, -5);
    return m_serverTimeZone;
}

double TSYSParams::ServerNow()
{
    // Date-times count days, so an hour difference is divided by 24: with server -5 and local +8,
    // Now() moves back 13/24 of a day.
    return Now() + (ServerTimeZone() - m_localZone) / 24.0;
}

} // namespace zeb
