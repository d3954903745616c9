#include "data/Engine.h"

namespace tb {

void Engine::fail(int number, const QString& description) {
    m_error.number = number;
    m_error.description = description;
}

void Engine::failValueCount(int expected, int given) {
    constexpr int kRange = 25; // the file engine's number for it, given on either engine
    fail(kRange,
         QStringLiteral("The statement takes %1 value(s) but %2 were given.").arg(expected).arg(given));
}

void Engine::clearErrors() {
    m_error = DbError();
}

} // namespace tb
