// The target that owns the program's precompiled headers needs one unit.
