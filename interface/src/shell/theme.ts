import { APP_VARIANT } from '../client/config';

export const colors = {
  background: '#060810',
  surface: '#0D1019',
  elevated: '#141824',
  border: '#262B39',
  text: '#F7F8FB',
  muted: '#9CA6B8',
  brand: '#7C3AED',
  brandLight: '#A78BFA',
  cyan: '#22D3EE',
  yellow: '#FACC15',
  pink: '#F472B6',
  danger: '#EF4444',
  success: '#22C55E',
  overlay: 'rgba(6,8,16,0.72)',
} as const;

export const spacing = { xxs: 4, xs: 8, sm: 12, md: 16, lg: 24, xl: 32, xxl: 48 } as const;

export const radius = { sm: 8, control: 12, card: 16, pill: 999 } as const;

export const type = { caption: 12, body: 14, base: 16, title: 20, heading: 28, hero: 38 } as const;

export const motion = { fast: 150, normal: 220, slow: 300 } as const;

// Text styles choose a weight by family, never by a weight attribute.
export const fonts = {
  regular: 'Vazirmatn',
  semiBold: 'VazirmatnSemiBold',
  bold: 'VazirmatnBold',
} as const;

export const DESKTOP_NAV_BREAKPOINT = 1024;

// A web view cannot report a television, so only the build setting decides.
export const isTvApp: boolean = APP_VARIANT === 'tv';

// The few rules that must live in CSS (the body's text, the spinner's keyframes) read the tokens
// through these variables, so every colour still has one source.
export function applyThemeVariables(root: HTMLElement): void {
  for (const [name, value] of Object.entries(colors)) root.style.setProperty(`--cinavo-${name}`, value);
}
