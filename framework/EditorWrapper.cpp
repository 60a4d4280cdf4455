// placeholder until the editor wrapper lands
