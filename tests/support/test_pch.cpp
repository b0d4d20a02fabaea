// Anchor of the shared test header target; it has no code of its own.
