#pragma once

#include "core/Prompt.h"

#include <QChar>

namespace tb {

// The mark each line of a shown message begins with, so that it reads left to right whatever script its
// first word is in; invisible, it is no part of the message's text.
inline constexpr QChar kLeftToRightMark{0x200E};

// The prompt service of the program: real, modal message boxes over the active window.
class MessageBoxPrompt : public PromptService {
public:
    PromptAnswer ask(const PromptRequest& request) override;
};

} // namespace tb
