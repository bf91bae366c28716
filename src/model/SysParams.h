#pragma once
// The dealer's system parameters. A parameter counts only while its State is
// 1; one in any other state behaves exactly as an absent one.

#include "model/Records.h"

namespace zeb {

class TSYSParams : public TCollectionOf<TSYSParamItem, TCollectionDBEx> {
public:
    TSYSParams();
    const char* ClassName() const override { return "TSYSParams"; }

    // Locked; the first item whose ParamId matches (case-insensitive),
    // whatever its State.
    bool FindParam(std::string_view ParamId, TSYSParamItem*& Item);
    // Decimal integer text (optional blanks before, optional sign, within
    // 32 bits) of a parameter in force, else Default.
    int32_t GetParamInt(std::string_view ParamId, int32_t Default);
    // True exactly for a parameter in force whose text is "1"; Default when
    // the parameter is absent or not in force.
    bool GetParamBool(std::string_view ParamId, bool Default);
    std::string GetParamStr(std::string_view ParamId, std::string_view Default);

    // "ServerTimeZone" (default -5), remembered once a read gives non-zero.
    int32_t ServerTimeZone();
    // The local clock shifted to the server's zone, as a date-time.
    double ServerNow();
    // Whole hours east of UTC, taken when the list was created.
    int32_t LocalZone() const { return m_localZone; }

private:
    // The parameter in force, or null.
    TSYSParamItem* inForce(std::string_view ParamId);

    int32_t m_serverTimeZone = 0;
    int32_t m_localZone = 0;
};

// Keys read by the terminal.
inline constexpr const char* kParamServerTimeZone = "ServerTimeZone";
inline constexpr const char* kParamPendBillUseMrg = "PendBillUseMrg";
inline constexpr const char* kParamBatchCloseAll = "BatchCloseAll";
inline constexpr const char* kParamDisablePendBill = "DisablePendBill";
inline constexpr const char* kParamAccountForceSell = "Account_ForceSell";
inline constexpr const char* kParamSYSBalancePF = "SYSBalancePF";

} // namespace zeb
