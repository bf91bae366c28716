#pragma once
// The text resources: every user-visible text that changes with the
// language, looked up by scope (ClassId) and key (ResID). Built-in Simplified
// Chinese texts are overridden by a language file (a record file of TResItem).
// A lookup of a missing key adds it with the caller's default, so a table
// saved in design mode lists every text the program asked for.
//
// Texts are GBK like every record; the *Utf8 helpers convert at the edge for
// widgets. Lookups run on the user-interface thread and take no lock.

#include "model/Records.h"

#include <string>
#include <string_view>

namespace zeb {

// What TranslateForm needs of a component: the widget layer implements it.
// Captions cross this interface as UTF-8.
class ITranslatable {
public:
    virtual ~ITranslatable() = default;
    virtual std::string Name() const = 0;
    virtual int Tag() const = 0;
    // True when an action object drives the caption.
    virtual bool HasAction() const { return false; }
    // False for components without a published text Caption.
    virtual bool HasCaption() const { return true; }
    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& Utf8) = 0;
};

class ITranslatableForm : public ITranslatable {
public:
    virtual int ComponentCount() const = 0;
    virtual ITranslatable* Component(int Index) = 0;
    // Window updates are held back while the captions change.
    virtual void BeginUpdate() { }
    virtual void EndUpdate() { }
};

class TSYSResources : public TCollectionOf<TResItem, TCollectionEx> {
public:
    const char* ClassName() const override { return "TSYSResources"; }

    // Clears the table, reads FileName when it exists, adds the built-in
    // texts that the file did not have, sorts by (ClassId, ResID), both
    // byte-wise and case-sensitive.
    void LoadResources();
    void SaveResources();

    // The text of (ClassId, ResID), both compared without regard to case;
    // when missing, Default, and the entry is appended with it.
    std::string GetRes(std::string_view ClassId, std::string_view ResID, std::string_view Default);
    // GetRes with Code in decimal as the key.
    std::string GetResCode(std::string_view ClassId, int Code, std::string_view Default);
    // Appends a missing entry; replaces an existing one's text only when
    // Overwrite.
    void SetRes(std::string_view ClassId, std::string_view ResID, bool Overwrite, std::string_view Text);

    // GetRes for widgets: default and result in UTF-8.
    std::string GetResUtf8(std::string_view ClassId, std::string_view ResID, std::string_view DefaultUtf8);
    std::string GetResCodeUtf8(std::string_view ClassId, int Code, std::string_view DefaultUtf8);

    // Translates the form's caption and its named components' captions in
    // the scope ClassId, or the form's name when ClassId is empty. Tag 99
    // keeps a caption; so do empty captions, "-" (menu separators) and
    // components driven by an action.
    void TranslateForm(ITranslatableForm& Form, std::string_view ClassId = {});

    // From FileName without its folder: 1 when it contains "Simplified",
    // else 0 when it contains "English", else 2.
    int LanguageCode() const;

    // Adds the built-in texts without overwriting.
    void AddBuiltins();

private:
    TResItem* find(std::string_view ClassId, std::string_view ResID);
    void sortEntries();
};

// The language file of a language ("Simplified", "Traditional", "English")
// in a folder.
std::string LanguageFileName(std::string_view Folder, std::string_view Language);

} // namespace zeb
