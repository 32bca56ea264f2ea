// Runs a registration script: the small language in which the server's REGISTRY resources
// describe their keys.
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {guid} = s 'Name'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//           }
//       }
//   }
//
// Words, braces and equals signs are separated by white space, so {guid} is a key name. A key
// may carry a default string value (= s '...') and named string values (val name =
// s '...'). ForceRemove deletes the key with everything below it before writing it, and on
// unregistration; NoRemove keys are never deleted; other keys are deleted on unregistration
// once no subkey is left below them. '' inside a quoted text is one quote. %NAME% in a key
// or value is replaced after the script has been read, so a replacement text can never
// change the script's structure; %% is a percent sign.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

namespace reader::automation::com {

struct ScriptReplacement {
    std::wstring name;  // without the percent signs
    std::wstring text;
};

enum class ScriptAction { Register, Unregister };

// Runs `script` with its root HKCR mapped to `classesRoot`. Returns S_OK, the first failing
// registry call's error, or DISP_E_EXCEPTION for a script that cannot be read (nothing is
// written then). Keys that are already gone count as removed.
HRESULT RunRegistrationScript(std::wstring_view script,
                              std::span<const ScriptReplacement> replacements,
                              ScriptAction action, HKEY classesRoot);

}  // namespace reader::automation::com
