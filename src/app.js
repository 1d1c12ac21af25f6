// Brindlewick Invoice: page logic. Plain functions over a few globals.

// ==== frame, list, editor, line items, saving ====

// ==== business, customers, catalogue, dashboard, sharing, print, export ====

// ==== start ====
init();
