/*
 * Turns a registration script into registry changes in two passes. Tokenizer splits the text into
 * words, quoted texts, braces and equals signs. Parser reads one token ahead in current_, applies
 * %NAME% replacements to each name and value token, and builds a tree of ScriptKey.
 * RunRegistrationScript parses the whole script before any registry call, so a malformed script
 * writes nothing. It then walks the tree depth-first with RegisterKey or UnregisterKey, and
 * OpenKey closes each handle on every return path.
 */
#include "automation/com/registrar.h"

#include <cwctype>
#include <optional>
#include <vector>

namespace reader::automation::com {
namespace {

// None keys are removed on unregistration only when no subkey is left. NoRemove keys are never
// removed. ForceRemove keys are deleted with their whole tree before writing and again on
// unregistration.
enum class KeyFlag { None, NoRemove, ForceRemove };

// A val entry. Both strings already have their %NAME% replacements applied.
struct NamedValue {
    std::wstring name;
    std::wstring text;
};

struct ScriptKey {
    std::wstring name;
    KeyFlag flag = KeyFlag::None;
    // Unset when no "= s" follows the name, which is different from the empty string that "= s ''"
    // gives.
    std::optional<std::wstring> defaultValue;
    std::vector<NamedValue> values;
    std::vector<ScriptKey> subkeys;
};

struct Token {
    enum class Kind { Word, Quoted, Open, Close, Equals, End } kind;
    std::wstring text;
};

class Tokenizer {
public:
    // Holds only a view, so the script text must outlive the tokenizer. In RunRegistrationScript
    // the Parser is a temporary within one full expression, which satisfies this.
    explicit Tokenizer(std::wstring_view script) : script_(script) {}

    // False for an unterminated quoted text.
    bool next(Token& token)
    {
        while (pos_ < script_.size() && std::iswspace(script_[pos_])) ++pos_;
        // At the end of the script, End is returned again on every further call and counts as
        // success.
        if (pos_ == script_.size()) {
            token = {Token::Kind::End, {}};
            return true;
        }
        wchar_t c = script_[pos_];
        // Inside quotes a doubled quote is one character, so 'it''s' gives it's. Any other
        // character, white space included, is kept as is.
        if (c == L'\'') {
            std::wstring text;
            for (++pos_; pos_ < script_.size(); ++pos_) {
                if (script_[pos_] != L'\'') {
                    text += script_[pos_];
                } else if (pos_ + 1 < script_.size() && script_[pos_ + 1] == L'\'') {
                    text += L'\'';
                    ++pos_;
                } else {
                    ++pos_;
                    token = {Token::Kind::Quoted, std::move(text)};
                    return true;
                }
            }
            // The script ended before the closing quote.
            return false;
        }
        // Words end at white space, so a key named {guid} is one word; a brace or an equals
        // sign on its own is punctuation.
        std::size_t start = pos_;
        while (pos_ < script_.size() && !std::iswspace(script_[pos_])) ++pos_;
        std::wstring word(script_.substr(start, pos_ - start));
        Token::Kind kind = word == L"{" ? Token::Kind::Open
                           : word == L"}" ? Token::Kind::Close
                           : word == L"=" ? Token::Kind::Equals
                                          : Token::Kind::Word;
        token = {kind, std::move(word)};
        return true;
    }

private:
    std::wstring_view script_;
    std::size_t pos_ = 0;
};

bool SameWord(const std::wstring& word, const wchar_t* keyword)
{
    // Ordinal and case-insensitive, with -1 for null-terminated lengths, so hkcr, ForceREMOVE and
    // VAL all match their keywords.
    return ::CompareStringOrdinal(word.c_str(), -1, keyword, -1, TRUE) == CSTR_EQUAL;
}

class Parser {
public:
    Parser(std::wstring_view script, std::span<const ScriptReplacement> replacements)
        : tokens_(script), replacements_(replacements)
    {
    }

    // The keys below the HKCR root, or nothing when the script cannot be read.
    std::optional<std::vector<ScriptKey>> parse()
    {
        std::vector<ScriptKey> keys;
        // Primes current_ with the first token; every later check reads one token ahead.
        if (!advance()) return std::nullopt;
        // Several root blocks are allowed, and each must open with HKCR or HKEY_CLASSES_ROOT. Keys
        // from all blocks go into one list.
        while (current_.kind != Token::Kind::End) {
            if (current_.kind != Token::Kind::Word ||
                !(SameWord(current_.text, L"HKCR") || SameWord(current_.text, L"HKEY_CLASSES_ROOT"))) {
                return std::nullopt;
            }
            if (!advance() || current_.kind != Token::Kind::Open) return std::nullopt;
            // parseKeys consumes the closing brace and advances past it, leaving current_ on the
            // next root word or on End.
            if (!advance() || !parseKeys(keys)) return std::nullopt;
        }
        return keys;
    }

private:
    bool advance() { return tokens_.next(current_); }

    // Reads entries up to and including the closing brace.
    bool parseKeys(std::vector<ScriptKey>& keys, ScriptKey* owner = nullptr)
    {
        // An End token before the closing brace fails in readName, so an unclosed block rejects
        // the whole script.
        while (current_.kind != Token::Kind::Close) {
            if (current_.kind == Token::Kind::Word && SameWord(current_.text, L"val")) {
                // A val directly under the root has no owner key, so it rejects the script.
                if (!owner || !advance()) return false;
                NamedValue value;
                if (!readName(value.name) || !readAssignment(value.text)) return false;
                owner->values.push_back(std::move(value));
                continue;
            }
            ScriptKey key;
            // Only a bare word is taken as a flag. A quoted 'NoRemove' or 'val' is read as an
            // ordinary key name.
            if (current_.kind == Token::Kind::Word && SameWord(current_.text, L"NoRemove")) {
                key.flag = KeyFlag::NoRemove;
                if (!advance()) return false;
            } else if (current_.kind == Token::Kind::Word && SameWord(current_.text, L"ForceRemove")) {
                key.flag = KeyFlag::ForceRemove;
                if (!advance()) return false;
            }
            // An empty name is rejected, whether it comes from '' or from a replacement that
            // yields no text.
            if (!readName(key.name) || key.name.empty()) return false;
            if (current_.kind == Token::Kind::Equals) {
                std::wstring text;
                if (!readAssignment(text)) return false;
                key.defaultValue = std::move(text);
            }
            if (current_.kind == Token::Kind::Open) {
                // The subkey block receives &key as owner, so val lines inside it attach to this
                // key. The key is moved into keys only after its whole block has been read.
                if (!advance() || !parseKeys(key.subkeys, &key)) return false;
            }
            keys.push_back(std::move(key));
        }
        // Steps past the closing brace.
        return advance();
    }

    bool readName(std::wstring& name)
    {
        if (current_.kind != Token::Kind::Word && current_.kind != Token::Kind::Quoted) return false;
        if (!replace(current_.text, name)) return false;
        return advance();
    }

    // "= s 'text'": only string values are needed.
    bool readAssignment(std::wstring& text)
    {
        if (current_.kind != Token::Kind::Equals || !advance()) return false;
        // Only the s type is accepted, so "= d '1'" makes the whole script unreadable.
        if (current_.kind != Token::Kind::Word || !SameWord(current_.text, L"s") || !advance()) return false;
        // The value may be quoted or a bare word. A bare word keeps any quotes it contains.
        if (current_.kind != Token::Kind::Quoted && current_.kind != Token::Kind::Word) return false;
        if (!replace(current_.text, text)) return false;
        return advance();
    }

    // Worked examples with MODULE mapped to C:\r.dll: "%MODULE%" gives C:\r.dll and "100%%" gives
    // 100%. "50%" has no closing percent and an unknown %X% matches no entry, so both return false
    // and reject the script.
    bool replace(const std::wstring& raw, std::wstring& out) const
    {
        out.clear();
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != L'%') {
                out += raw[i];
                continue;
            }
            std::size_t end = raw.find(L'%', i + 1);
            if (end == std::wstring::npos) return false;
            std::wstring name = raw.substr(i + 1, end - i - 1);
            if (name.empty()) {
                out += L'%';
            } else {
                const ScriptReplacement* found = nullptr;
                for (const auto& replacement : replacements_) {
                    // The loop does not stop at the first match, so when names repeat (compared
                    // case-insensitively) the last entry wins.
                    if (SameWord(replacement.name, name.c_str())) found = &replacement;
                }
                if (!found) return false;
                out += found->text;
            }
            // Jumps to the closing percent sign; the loop's ++i then moves past it.
            i = end;
        }
        return true;
    }

    Tokenizer tokens_;
    std::span<const ScriptReplacement> replacements_;
    Token current_{Token::Kind::End, {}};
};

HRESULT FromStatus(LONG status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

// Both codes mean the key is already absent, so removal treats them as success.
bool Gone(LONG status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND; }

class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey()
    {
        if (key_) ::RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    // Lets a registry call fill the handle in place. Copying is deleted so a handle is never
    // closed twice.
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

HRESULT SetString(HKEY key, const wchar_t* name, const std::wstring& text)
{
    // Counts the terminator in bytes: "ab" gives (2 + 1) * 2 = 6.
    auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return FromStatus(::RegSetValueExW(key, name, 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(text.c_str()), bytes));
}

HRESULT DeleteTree(HKEY parent, const std::wstring& name)
{
    LONG status = ::RegDeleteTreeW(parent, name.c_str());
    return Gone(status) ? S_OK : FromStatus(status);
}

HRESULT RegisterKey(HKEY parent, const ScriptKey& key)
{
    // Deleting the old tree first ensures that stale values and subkeys from an earlier
    // registration do not survive.
    if (key.flag == KeyFlag::ForceRemove) {
        if (HRESULT hr = DeleteTree(parent, key.name); FAILED(hr)) return hr;
    }
    OpenKey opened;
    // Opens the key when it exists and creates it otherwise.
    HRESULT hr = FromStatus(::RegCreateKeyExW(parent, key.name.c_str(), 0, nullptr, 0,
                                              KEY_READ | KEY_WRITE, nullptr, opened.out(), nullptr));
    if (FAILED(hr)) return hr;
    // Writes the default value, then named values, then subkeys. The first failure returns at
    // once, and earlier writes are kept.
    if (key.defaultValue) {
        if (hr = SetString(opened.get(), nullptr, *key.defaultValue); FAILED(hr)) return hr;
    }
    for (const auto& value : key.values) {
        if (hr = SetString(opened.get(), value.name.c_str(), value.text); FAILED(hr)) return hr;
    }
    for (const auto& subkey : key.subkeys) {
        if (hr = RegisterKey(opened.get(), subkey); FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT UnregisterKey(HKEY parent, const ScriptKey& key)
{
    // A ForceRemove key is deleted whole, without visiting the children the script lists.
    if (key.flag == KeyFlag::ForceRemove) return DeleteTree(parent, key.name);

    bool empty = false;
    {
        OpenKey opened;
        LONG status = ::RegOpenKeyExW(parent, key.name.c_str(), 0, KEY_READ | KEY_WRITE, opened.out());
        // A missing key means nothing below it needs removing either.
        if (Gone(status)) return S_OK;
        if (HRESULT hr = FromStatus(status); FAILED(hr)) return hr;
        // Only values the script names are deleted. The emptiness test below counts subkeys only,
        // so leftover values do not keep the key alive.
        for (const auto& value : key.values) {
            status = ::RegDeleteValueW(opened.get(), value.name.c_str());
            if (!Gone(status) && status != ERROR_SUCCESS) return FromStatus(status);
        }
        for (const auto& subkey : key.subkeys) {
            if (HRESULT hr = UnregisterKey(opened.get(), subkey); FAILED(hr)) return hr;
        }
        DWORD subkeys = 0;
        status = ::RegQueryInfoKeyW(opened.get(), nullptr, nullptr, nullptr, &subkeys, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (HRESULT hr = FromStatus(status); FAILED(hr)) return hr;
        empty = subkeys == 0;
    }
    // NoRemove keys still have their listed values and subkeys removed; only the key itself stays.
    if (key.flag == KeyFlag::NoRemove || !empty) return S_OK;
    // RegDeleteKeyW removes just this key, which the count above found to have no subkeys.
    LONG status = ::RegDeleteKeyW(parent, key.name.c_str());
    return Gone(status) ? S_OK : FromStatus(status);
}

}  // namespace

HRESULT RunRegistrationScript(std::wstring_view script,
                              std::span<const ScriptReplacement> replacements,
                              ScriptAction action, HKEY classesRoot)
{
    std::optional<std::vector<ScriptKey>> keys = Parser(script, replacements).parse();
    // Parse failure returns before any registry call.
    if (!keys) return DISP_E_EXCEPTION;
    // Keys are handled in script order for both actions, stopping at the first failure.
    for (const auto& key : *keys) {
        HRESULT hr = action == ScriptAction::Register ? RegisterKey(classesRoot, key)
                                                      : UnregisterKey(classesRoot, key);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace reader::automation::com
