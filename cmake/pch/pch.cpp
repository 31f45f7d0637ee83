// Owner of a precompiled header shared by the libraries of one layer.
