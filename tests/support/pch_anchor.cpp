// Owner of the tests' shared precompiled header.
