/*
 * Keeps the process's single ModuleState as a function-local static, created on first use, and
 * reads ReplyBuffer back as text.
 */
#include "automation/module_state.h"

#include <algorithm>

namespace reader::automation {

ModuleState& moduleState()
{
    static ModuleState state;
    return state;
}

std::string GetBuffer()
{
    const Buffer& bytes = moduleState().replyBuffer;
    auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
}

}  // namespace reader::automation
