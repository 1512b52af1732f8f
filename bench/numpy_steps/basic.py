"""Steps shared by every comparison: reading the samples back as they are."""

STEPS = {
    "copy": lambda samples, params: samples.copy(),
}
