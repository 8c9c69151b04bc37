// Replaced by the core.
