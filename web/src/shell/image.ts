// A picture as the shell's services take it: RGBA bytes, row by row, with its size.
export class Image {
  constructor(
    readonly rgba: Uint8Array,
    readonly width: number,
    readonly height: number,
  ) {
    if (!Number.isInteger(width) || !Number.isInteger(height) || width < 0 || height < 0) {
      throw new RangeError("image size must be whole non-negative numbers");
    }
    if (rgba.length !== width * height * 4) {
      throw new RangeError("image data must hold width × height RGBA pixels");
    }
  }

  size(): { width: number; height: number } {
    return { width: this.width, height: this.height };
  }
}
