// The stack of held note numbers, newest last, one entry per note-on not yet released (a note
// pressed twice without a note-off stands in it twice).
//
// Fixed capacity so note events never allocate on the audio thread. Normal playing holds a
// handful of entries; a host that keeps sending note-ons without note-offs fills it, and then
// the oldest entry gives way: only a monophonic return to a note pressed more than kCapacity
// note-ons ago is lost.
#pragma once

#include <cstddef>

namespace felmar {

class NoteStack {
public:
    static constexpr size_t kCapacity = 512;

    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    int newest() const { return notes[count - 1]; }
    int at(size_t i) const { return notes[i]; }

    void push(int note)
    {
        if (count == kCapacity) {
            for (size_t i = 1; i < count; ++i)
                notes[i - 1] = notes[i];
            --count;
        }
        notes[count++] = note;
    }

    // Removes every entry equal to note, keeping the order of the others.
    void removeAll(int note)
    {
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i)
            if (notes[i] != note)
                notes[kept++] = notes[i];
        count = kept;
    }

private:
    int notes[kCapacity] = {};
    size_t count = 0;
};

}  // namespace felmar
