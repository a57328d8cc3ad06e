// The translation unit that compiles a precompiled header set once for every target that reuses
// it (see karvossa_pch_donor in karvossa.cmake).
