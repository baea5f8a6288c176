import bold from 'vazirmatn/fonts/webfonts/Vazirmatn-Bold.woff2';
import regular from 'vazirmatn/fonts/webfonts/Vazirmatn-Regular.woff2';
import semiBold from 'vazirmatn/fonts/webfonts/Vazirmatn-SemiBold.woff2';
import { fonts } from './theme';

const FACES = [
  { family: fonts.regular, url: regular },
  { family: fonts.semiBold, url: semiBold },
  { family: fonts.bold, url: bold },
];

// Drawing does not wait: until a face arrives its text shows in the default face, and a face
// that fails to load simply leaves it there.
export function loadTypefaces(): void {
  if (typeof FontFace === 'undefined' || typeof document === 'undefined') return;
  for (const { family, url } of FACES) {
    const face = new FontFace(family, `url(${url}) format("woff2")`, { weight: 'normal', display: 'swap' });
    document.fonts.add(face);
    face.load().catch(() => undefined);
  }
}
