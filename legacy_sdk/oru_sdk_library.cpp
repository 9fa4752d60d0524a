// The shared library oru_sdk: its folders are linked in as static libraries;
// the C exports and the classes an application reaches live in them.
