/*
 * Sets an object's published properties from one ini section, choosing the read call by each
 * property's kind. The file-name overload checks its arguments and loads the file into a TIniFile,
 * where a missing file reads as empty, then hands it to the second overload.
 */
#include "Public/Ini.h"

#include "Public/Codec.h"

namespace zeb {

bool TIniSerializer::LoadFromIni(std::string_view FileName, TPersistentEx* Obj, std::string_view Section)
{
    if (FileName.empty())
        throw EIniSerializerError("FileName is null");
    if (Section.empty())
        throw EIniSerializerError("Section is null");
    if (!Obj)
        throw EIniSerializerError("obj is null");
    return LoadFromIni(TIniFile(FileName), Obj, Section);
}

bool TIniSerializer::LoadFromIni(const TIniFile& Ini, TPersistentEx* Obj, std::string_view Section)
{
    if (Section.empty())
        throw EIniSerializerError("Section is null");
    if (!Obj)
        throw EIniSerializerError("obj is null");
    const TPropTable& props = Obj->Props();
    if (props.size() == 0)
        return false;
    for (const TPropInfo& p : props) {
        switch (p.Kind) {
        case TPropKind::Enum:
            // Enum properties are read as Booleans and stored as 1 or 0.
            SetOrdProp(*Obj, p, Ini.ReadBool(Section, p.Name, false) ? 1 : 0);
            break;
        case TPropKind::Int64:
            SetOrdProp(*Obj, p, Ini.ReadInt64(Section, p.Name, 0));
            break;
        case TPropKind::WideString:
            // The file is GBK text like every other.
            PropField<std::u16string>(*Obj, p) = GbkToUtf16(Ini.ReadString(Section, p.Name, ""));
            break;
        case TPropKind::Other:
            break;
        default:
            // Any other ordinal kind reads as a 32-bit integer, and SetOrdProp narrows it to the
            // field's own width.
            if (IsOrdinalKind(p.Kind))
                SetOrdProp(*Obj, p, Ini.ReadInteger(Section, p.Name, 0));
            else if (IsFloatKind(p.Kind))
                SetFloatProp(*Obj, p, Ini.ReadFloat(Section, p.Name, 0));
            else if (IsStringKind(p.Kind))
                SetStrProp(*Obj, p, Ini.ReadString(Section, p.Name, ""));
            break;
        }
    }
    // True even when no key was found.
    return true;
}

} // namespace zeb
