#include "sim/routing.h"

namespace sim {

using reader::Command;

// ISO 14443 B (09 to 0D, 26, 27): the first type B card answers. Request_AB (0C) also finds a
// MIFARE Classic card and answers with its serial number.
Answer routeTypeB(Field& field_, Command command, std::span<const std::uint8_t> d)
{
    for (auto& c : field_) {
        if (c->kind() == CardKind::TypeB) return c->handle(code(command), d);
        if (command == Command::Request_AB && isClassic(*c) && !c->halted)
            return d.empty() ? Answer::ok(c->uid()) : Answer::fail(ReaderErrorCode::CommandParameterWrong);
    }
    return Answer::fail(ReaderErrorCode::NoCard);
}

}  // namespace sim
