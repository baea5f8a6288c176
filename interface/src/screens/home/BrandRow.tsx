import mark from '@assets/brand/cinavo-mark.png';
import { colors, fonts, spacing } from '../../shell/theme';
import { HOME_TEXTS } from './texts';

export function BrandRow() {
  return (
    <div
      style={{
        height: 56,
        padding: `0 ${spacing.md}px`,
        display: 'flex',
        alignItems: 'center',
        gap: spacing.xs,
      }}
    >
      <img
        src={mark}
        alt={HOME_TEXTS.brandMarkLabel}
        width={44}
        height={44}
        style={{ borderRadius: 10, objectFit: 'contain' }}
      />
      <h1 style={{ margin: 0, color: colors.text, fontFamily: fonts.bold, fontSize: 22, fontWeight: 'normal' }}>
        {HOME_TEXTS.brandName}
      </h1>
    </div>
  );
}
