// The listener a skin button tells when the mouse starts and stops hovering over it.
#pragma once

#include <string>

class IButtonPromptChange {
public:
    virtual ~IButtonPromptChange() = default;
    virtual void SetPrompt(int controlId, const std::string& prompt) = 0;
    virtual void RestorePrompt(int controlId) = 0;
};
