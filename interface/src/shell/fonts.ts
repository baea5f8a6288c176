import bold from 'vazirmatn/fonts/ttf/Vazirmatn-Bold.ttf';
import regular from 'vazirmatn/fonts/ttf/Vazirmatn-Regular.ttf';
import semiBold from 'vazirmatn/fonts/ttf/Vazirmatn-SemiBold.ttf';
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
    const face = new FontFace(family, `url(${url}) format("truetype")`, { weight: 'normal', display: 'swap' });
    document.fonts.add(face);
    face.load().catch(() => undefined);
  }
}
