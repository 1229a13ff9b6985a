/* QZCAR.H - the car of the QZCAR sample. */
#define CAR_CLASS       "QZCar"
#define CAR_MODULE      "QZCAR.DLL"         /* the class's module, beside the program */
#define CAR_ID          "<BK_QZCAR>"        /* the car the kit's installation made */
