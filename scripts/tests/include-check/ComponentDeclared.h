#pragma once

namespace juce { class Component; }

// Pointers to a class declared here need no module header.
void Attach(juce::Component* parent);
