// Text that one of the two page faces sets goes through its mark. The build
// cuts each face to the characters marked for it (scripts/prepare-assets.mjs
// reads the literal arguments of these calls), so a face carries only the
// glyphs it draws; anything else falls back to the system faces.
export const display = (text: string): string => text;
export const hand = (text: string): string => text;
