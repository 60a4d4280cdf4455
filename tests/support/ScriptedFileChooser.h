// Stands in for the tools' modal file dialog in component tests (a modal loop cannot be driven
// from a test): records each request and answers it from a script.
#pragma once

#include <functional>
#include <vector>

#include "framework/juce/JuceHeader.h"
#include "virus/tools/ToolFileDialog.h"

namespace support_test {

class ScriptedFileChooser : public virus::FileChooser {
public:
    // Answers each chooseFile: true with a file in `chosen` to confirm; unset: cancelled.
    std::function<bool(juce::File& chosen)> answer;
    std::vector<virus::FileRequest> requests;
    int cancels = 0;

    bool chooseFile(const virus::FileRequest& request, juce::File& chosen) override
    {
        requests.push_back(request);
        return answer ? answer(chosen) : false;
    }
    void cancelOpenDialog() override { ++cancels; }

    // Every following dialog confirms `file`.
    void choose(const juce::File& file)
    {
        answer = [file](juce::File& chosen) {
            chosen = file;
            return true;
        };
    }
};

}  // namespace support_test
