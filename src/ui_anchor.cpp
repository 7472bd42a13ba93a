// Keeps the UI library non-empty while its folders fill up.
namespace kovra { void uiAnchor() {} }
