#pragma once

#include "core/Prompt.h"

namespace tb {

// The prompt service of the program: real, modal message boxes over the active window.
class MessageBoxPrompt : public PromptService {
public:
    PromptAnswer ask(const PromptRequest& request) override;
};

} // namespace tb
