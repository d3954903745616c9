/*
 * Stands in as the prompt service and puts the previous one back when destroyed, so nested
 * instances must end in reverse order.
 */
#include "ScriptedPrompt.h"

ScriptedPrompt::ScriptedPrompt() : m_previous(tb::promptService()) {
    tb::setPromptService(this);
}

ScriptedPrompt::~ScriptedPrompt() {
    tb::setPromptService(m_previous);
}

tb::PromptAnswer ScriptedPrompt::ask(const tb::PromptRequest& request) {
    m_requests.push_back(request);
    // Runs before the queue is read, so an answer the hook adds can serve this request.
    if (m_hook)
        m_hook(request);
    if (m_answers.empty())
        return request.defaultButton;
    const tb::PromptAnswer next = m_answers.front();
    m_answers.pop_front();
    return next;
}
