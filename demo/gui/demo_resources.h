#pragma once

// Registers the program's compiled-in images (":/logo_400x140a.png",
// ":/run.png"). The resources live in a static library, so the program and
// the tests call this once before the first widget that shows them; calling
// it again does nothing harmful. GUI thread.
void init_demo_resources ();
