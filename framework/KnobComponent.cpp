// placeholder until the knob widget lands
