// How the program keeps the memory of large pictures: made and let go for every frame, tens of
// megabytes each at the largest sizes, where taking fresh pages from the system costs more than
// the work done in them.
#pragma once

namespace scene {

// Keeps freed large buffers in the heap for the next frame instead of handing them back, in one
// arena for all threads, so that the peak stays that of the frames in flight. Called first thing
// in main.
void keeplargebuffers();

}  // namespace scene
